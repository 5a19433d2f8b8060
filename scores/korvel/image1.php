{
 "data" : 
 [
  {
   "geming" : "两只老虎",
   "url" : "../pages/liangzhilaohu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "小星星",
   "url" : "../pages/xiaoxingxing_1.jpg,../pages/xiaoxingxing_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "欢乐颂",
   "url" : "../pages/huanlesong_1.jpg,../pages/huanlesong_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "送别",
   "url" : "../pages/songbie_1.jpg,../pages/songbie_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "新世界",
   "url" : "../pages/xinshijie_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "生日快乐",
   "url" : "../pages/shengrikuaile_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "茉莉花",
   "url" : "../pages/molihua_1.jpg,../pages/molihua_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "凤阳花鼓",
   "url" : "../pages/fengyanghuagu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "孟姜女",
   "url" : "../pages/mengjiangnu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "铃儿响叮当",
   "url" : "../pages/lingerxiangdingdang_1.jpg,../pages/lingerxiangdingdang_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "奇异恩典",
   "url" : "../pages/qiyienidian_1.jpg,../pages/qiyienidian_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "平安夜",
   "url" : "../pages/pinganye_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "无锡景",
   "url" : "../pages/wuxijing_1.jpg,../pages/wuxijing_2.jpg,../pages/wuxijing_3.jpg",
   "zhang" : 3
  }
 ]
}
