{
 "data" : 
 [
  {
   "geming" : "两只老虎",
   "url" : "http://127.0.0.1:8080/pages/liangzhilaohu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "小星星",
   "url" : "http://127.0.0.1:8080/pages/xiaoxingxing_1.jpg,http://127.0.0.1:8080/pages/xiaoxingxing_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "欢乐颂",
   "url" : "http://127.0.0.1:8080/pages/huanlesong_1.jpg,http://127.0.0.1:8080/pages/huanlesong_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "送别",
   "url" : "http://127.0.0.1:8080/pages/songbie_1.jpg,http://127.0.0.1:8080/pages/songbie_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "新世界",
   "url" : "http://127.0.0.1:8080/pages/xinshijie_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "生日快乐",
   "url" : "http://127.0.0.1:8080/pages/shengrikuaile_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "茉莉花",
   "url" : "http://127.0.0.1:8080/pages/molihua_1.jpg,http://127.0.0.1:8080/pages/molihua_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "凤阳花鼓",
   "url" : "http://127.0.0.1:8080/pages/fengyanghuagu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "孟姜女",
   "url" : "http://127.0.0.1:8080/pages/mengjiangnu_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "铃儿响叮当",
   "url" : "http://127.0.0.1:8080/pages/lingerxiangdingdang_1.jpg,http://127.0.0.1:8080/pages/lingerxiangdingdang_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "奇异恩典",
   "url" : "http://127.0.0.1:8080/pages/qiyienidian_1.jpg,http://127.0.0.1:8080/pages/qiyienidian_2.jpg",
   "zhang" : 2
  },
  {
   "geming" : "平安夜",
   "url" : "http://127.0.0.1:8080/pages/pinganye_1.jpg",
   "zhang" : 1
  },
  {
   "geming" : "无锡景",
   "url" : "http://127.0.0.1:8080/pages/wuxijing_1.jpg,http://127.0.0.1:8080/pages/wuxijing_2.jpg,http://127.0.0.1:8080/pages/wuxijing_3.jpg",
   "zhang" : 3
  }
 ]
}
