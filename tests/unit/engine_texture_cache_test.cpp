// The texture cache (loads on the loader thread, completions on the main thread, failures counted)
// and the atlas plist reader with the sprite-frame cache, including bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/main_queue.h"
#include "engine/core/work_tracker.h"
#include "engine/services/pictures/sprite_frame_cache.h"
#include "engine/services/pictures/texture_cache.h"
#include "engine/services/store/files.h"
#include "engine/ui/button.h"
#include "engine/ui/picture.h"
#include "engine_test_fakes.h"

using namespace engine;

namespace {

// Runs picture loading and atlas reading against a fake decoder and fake renderers, using tiny
// text files such as "PIC 4 2" in place of real images. An asynchronous load is decoded on the
// loader thread, its result waits in the queue, and the callback runs when the main thread pumps.
// The tests therefore call work.waitIdle() and then queue.pump() before checking what callbacks
// did. The atlas tests first give plist text straight to the parser, then go through the
// sprite-frame cache, which gets its pictures from the same texture cache.
struct CacheTest : ::testing::Test, enginetest::PictureFolders {
    CacheTest() : PictureFolders("engine_cache_test") {
        std::filesystem::create_directories(dir / "pkg/sub");
        write("a.png", "PIC 4 2");
        write("b.png", "PIC 8 8");
        // This file exists but does not decode, while missing.png is never written, so the tests
        // can tell bad content from an absent file.
        write("bad.png", "not a picture");
    }
    void write(const std::string& name, const std::string& bytes) { writePackage(name, bytes); }
};

TEST_F(CacheTest, AsyncLoadsCompleteOnTheMainThreadInOrderAndCountFailures) {
    struct Done {
        std::string file;
        bool loaded;
        std::thread::id thread;
    };
    std::vector<Done> done;
    // The two failures sit between two good files, so a failure that lost its completion or
    // overtook another would show up in the order of the results.
    for (const char* file : {"a.png", "bad.png", "missing.png", "b.png"}) {
        // The loop variable is captured by value because it is gone by the time the callback runs.
        // The rest is captured by reference and lives until the pump.
        cache->loadAsync(file, [&, file](std::shared_ptr<PictureData> p) {
            done.push_back({file, p != nullptr, std::this_thread::get_id()});
        });
    }
    EXPECT_GT(work.pending(), 0);
    work.waitIdle();  // every result is in the queue now, none has run
    EXPECT_TRUE(done.empty());
    // Reading lastThread is free of a race here because waitIdle() has returned and no further
    // load has been asked for.
    EXPECT_NE(decoder.lastThread, std::this_thread::get_id());
    queue.pump();
    ASSERT_EQ(done.size(), 4u);
    std::vector<std::pair<std::string, bool>> results;
    for (const Done& d : done) {
        results.emplace_back(d.file, d.loaded);
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(results, (std::vector<std::pair<std::string, bool>>{
                           {"a.png", true}, {"bad.png", false}, {"missing.png", false}, {"b.png", true}}));
    ASSERT_NE(cache->find("a.png"), nullptr);
    EXPECT_EQ(cache->find("a.png")->width(), 4);
    // A failed load leaves no entry behind.
    EXPECT_EQ(cache->find("bad.png"), nullptr);
}

TEST_F(CacheTest, OversizedPicturesAreRefusedFromTheirHeaderBeforeDecoding) {
    // The limit applies to each side and is inclusive: 4097 x 16 is refused despite its small
    // area, while 4096 x 4096 passes.
    write("huge.png", "PIC 4097 16");
    write("tall.png", "PIC 16 10000");
    write("edge.png", "PIC 4096 4096");
    EXPECT_EQ(cache->get("huge.png"), nullptr);
    EXPECT_EQ(cache->get("tall.png"), nullptr);
    EXPECT_EQ(decoder.decodes.load(), 0);  // refused without decoding a pixel
    auto edge = cache->get("edge.png");
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(decoder.decodes.load(), 1);
}

TEST_F(CacheTest, AnUploadedPictureLetsGoOfItsPixelsAndDecodesThemAgainWhenAsked) {
    auto picture = cache->get("a.png");
    ASSERT_NE(picture, nullptr);
    enginetest::FakeRenderer first, second;
    ASSERT_NE(picture->texture(first), nullptr);
    // The one decode was done by get(); the first upload used those pixels and needed no second
    // one.
    EXPECT_EQ(decoder.decodes.load(), 1);
    EXPECT_EQ(picture->texture(first), picture->texture(first));  // uploaded once per renderer
    // Another renderer needs the pixels again: decoded from the file, the size kept throughout.
    ASSERT_NE(picture->texture(second), nullptr);
    EXPECT_EQ(decoder.decodes.load(), 2);
    // Three texture() calls on the first renderer and one on the second make two uploads, one for
    // each renderer.
    EXPECT_EQ(first.uploads + second.uploads, 2);
    EXPECT_EQ(picture->width(), 4);
    EXPECT_EQ(picture->height(), 2);
    // A reader of the pixels gets them, and they stay for it.
    EXPECT_EQ(picture->image().rgba, std::vector<std::uint8_t>(4 * 2 * 4, 0xff));
    enginetest::FakeRenderer third;
    ASSERT_NE(picture->texture(third), nullptr);
    EXPECT_EQ(picture->image().width, 4);
    // The third decode came from the first image() call. The upload to the third renderer and the
    // second image() call reuse the pixels kept since then; dropping them again would raise the
    // count.
    EXPECT_EQ(decoder.decodes.load(), 3);

    // Changed on disk to another size: not used for a picture laid out at the old one.
    auto b = cache->get("b.png");
    // The upload has to come before the rewrite: it drops the 8 x 8 pixels, so the next request
    // must go back to the file and finds 2 x 2.
    ASSERT_NE(b->texture(first), nullptr);
    write("b.png", "PIC 2 2");
    EXPECT_EQ(b->texture(second), nullptr);
    EXPECT_TRUE(b->image().empty());
    EXPECT_EQ(b->width(), 8);

    // A picture made in memory has no file to decode again: it keeps its pixels.
    Image pixels;
    pixels.width = pixels.height = 1;
    // One pixel takes four bytes, so this matches the 1 x 1 size.
    pixels.rgba = {1, 2, 3, 4};
    auto made = PictureData::create("text:x", pixels);
    ASSERT_NE(made->texture(first), nullptr);
    ASSERT_NE(made->texture(second), nullptr);
    EXPECT_EQ(made->image().rgba, pixels.rgba);
}

TEST_F(CacheTest, PicturesWhoseSizeCannotBeReadFirstAreNotDecoded) {
    // At four bytes a pixel, 60000 x 60000 would need 14.4 GB, so decoding first and checking the
    // size afterwards is no option. Both the direct and the asynchronous path are tried.
    write("raw.png", "RAW 60000 60000");
    EXPECT_EQ(cache->get("raw.png"), nullptr);
    cache->loadAsync("raw.png", [](std::shared_ptr<PictureData>) {});
    work.waitIdle();
    queue.pump();
    EXPECT_EQ(cache->find("raw.png"), nullptr);
    EXPECT_EQ(decoder.decodes.load(), 0);
}

TEST_F(CacheTest, TheLoaderThreadReleasesTheDecodersStateWhenItEnds) {
    cache->loadAsync("a.png", [](std::shared_ptr<PictureData>) {});
    work.waitIdle();
    queue.pump();
    // Finishing a load is not enough to release the state, since the thread lives on for the next
    // one.
    EXPECT_TRUE(decoder.released.empty());
    const std::thread::id loader = decoder.lastThread;
    // Destroying the cache has to wait for the loader thread to end, or the checks that follow
    // would race with its release.
    cache.reset();
    ASSERT_EQ(decoder.released.size(), 1u);
    EXPECT_EQ(decoder.released[0], loader);
}

TEST_F(CacheTest, CachedAndDuplicateRequestsStillCompleteThroughTheQueue) {
    ASSERT_NE(cache->get("a.png"), nullptr);
    int calls = 0;
    // A picture adds 1 and a null adds 100, so a final value of 1 means exactly one call, and one
    // that delivered a picture.
    cache->loadAsync("a.png", [&](std::shared_ptr<PictureData> p) { calls += p ? 1 : 100; });
    EXPECT_EQ(calls, 0);  // never inside the call
    // Two requests for one file in flight: one decode, two completions, one cached picture.
    std::vector<PictureData*> seen;
    cache->loadAsync("b.png", [&](std::shared_ptr<PictureData> p) { seen.push_back(p.get()); });
    cache->loadAsync("b.png", [&](std::shared_ptr<PictureData> p) { seen.push_back(p.get()); });
    work.waitIdle();
    queue.pump();
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0], seen[1]);
    // The raw pointers can still be compared because the cache itself keeps the picture alive.
    EXPECT_EQ(seen[0], cache->find("b.png").get());
}

TEST_F(CacheTest, ACompletionForADeadOwnerIsNotDelivered) {
    auto owner = std::make_shared<int>(1);
    bool called = false;
    cache->loadAsync(
        "a.png", [&](std::shared_ptr<PictureData>) { called = true; }, owner);
    // The cache may hold the owner only weakly. A strong reference would keep it alive past this
    // line and the callback would run.
    owner.reset();
    work.waitIdle();
    queue.pump();
    EXPECT_FALSE(called);
    EXPECT_NE(cache->find("a.png"), nullptr);  // the picture is cached all the same
}

TEST_F(CacheTest, DestroyingTheCacheWithLoadsPendingNeitherHangsNorCallsBack) {
    bool called = false;
    // With twenty requests queued, the cache is likely to be destroyed while some have not
    // started.
    for (int i = 0; i < 20; ++i)
        cache->loadAsync("f" + std::to_string(i) + ".png",
                         [&](std::shared_ptr<PictureData>) { called = true; });
    cache.reset();
    // Abandoned loads must come off the count too, or a later waitIdle() would never return.
    EXPECT_EQ(work.pending(), 0);
    // Pumping after the cache is gone shows that results already queued do not reach the callback
    // either.
    queue.pump();
    EXPECT_FALSE(called);
}

TEST_F(CacheTest, PicturesAndButtonsLoadThroughTheCache) {
    auto picture = Picture::create("a.png", *cache);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->contentSize(), (Size{4, 2}));
    EXPECT_EQ(Picture::create("bad.png", *cache), nullptr);
    EXPECT_FALSE(picture->setFile("missing.png", *cache));
    EXPECT_EQ(picture->shownName(), "a.png");  // kept

    // A button whose normal picture fails still has the size of one that loaded.
    auto button = Button::create("missing.png", "b.png", "", *cache);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->contentSize(), (Size{8, 8}));
    // The button still reports the name it was asked for, although that picture did not load.
    EXPECT_EQ(button->dumpPicture(), std::optional<std::string>("missing.png"));
    // With no picture loaded there is nothing to take a size from, so no button is made.
    EXPECT_EQ(Button::create("missing.png", "bad.png", "", *cache), nullptr);
}

// --- atlases ------------------------------------------------------------------------------------

const char* kGoodPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>frames</key>
    <dict>
        <!-- a comment -->
        <key>01.png</key>
        <dict>
            <key>frame</key><string>{{2,3},{10,12}}</string>
            <key>offset</key><string>{-1,2}</string>
            <key>rotated</key><false/>
            <key>sourceColorRect</key><string>{{0,0},{10,12}}</string>
            <key>sourceSize</key><string>{14,16}</string>
        </dict>
        <key>a&amp;b.png</key>
        <dict>
            <key>textureRect</key><string>{{20,0},{5,7}}</string>
            <key>spriteOffset</key><string>{0,0}</string>
            <key>textureRotated</key><true/>
            <key>spriteSourceSize</key><string>{5,7}</string>
        </dict>
        <key>old.png</key>
        <dict>
            <key>x</key><integer>30</integer><key>y</key><integer>1</integer>
            <key>width</key><integer>4</integer><key>height</key><integer>4</integer>
            <key>offsetX</key><real>0.5</real><key>offsetY</key><real>0</real>
        </dict>
    </dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>textureFileName</key><string>atlas.png</string>
    </dict>
</dict>
</plist>)";

TEST(AtlasPlist, ReadsEveryFrameLayout) {
    Atlas atlas = parseAtlasPlist(kGoodPlist);
    EXPECT_EQ(atlas.textureFile, "atlas.png");
    // The plist describes its three frames with three different sets of keys, and the indexes
    // below rely on frames keeping their order in the document.
    ASSERT_EQ(atlas.frames.size(), 3u);
    const AtlasFrame& a = atlas.frames[0];
    EXPECT_EQ(a.name, "01.png");
    EXPECT_EQ(a.rect.x0, 2);
    EXPECT_EQ(a.rect.y0, 3);
    // The rectangle stores edges, not a size: origin {2,3} plus size {10,12} gives 12 and 15.
    EXPECT_EQ(a.rect.x1, 12);
    EXPECT_EQ(a.rect.y1, 15);
    EXPECT_FALSE(a.rotated);
    EXPECT_EQ(a.offset, (Vec2{-1, 2}));
    EXPECT_EQ(a.sourceSize, (Size{14, 16}));
    EXPECT_EQ(atlas.frames[1].name, "a&b.png");
    EXPECT_TRUE(atlas.frames[1].rotated);
    EXPECT_EQ(atlas.frames[2].name, "old.png");
    EXPECT_EQ(atlas.frames[2].offset, (Vec2{0.5f, 0}));
    // This entry gives no source size, so its width and height of 4 are used.
    EXPECT_EQ(atlas.frames[2].sourceSize, (Size{4, 4}));
}

TEST(AtlasPlist, BadInputGivesNoFramesAndNeverCrashes) {
    std::string good = kGoodPlist;
    std::string deep;
    // The dicts are opened 5000 deep and never closed; a parser that recursed without a bound
    // could run out of stack.
    for (int i = 0; i < 5000; ++i) deep += "<dict><key>frames</key>";
    struct Case {
        const char* what;
        std::string xml;
    };
    // The cut tag ends in "<stri", five characters into the match. The nul case passes its length,
    // 7 + 1 + 6 = 14, because a string built from the bare literal would stop at the nul.
    Case cases[] = {
        {"empty", ""},
        {"not xml", "frames = {01.png}"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"cut inside a tag", good.substr(0, good.find("<string>{{2,3}") + 5)},
        {"frames is not a dict",
         "<plist><dict><key>frames</key><array><string>x</string></array></dict></plist>"},
        {"mismatched close", "<plist><dict><key>frames</key><dict></array></dict></plist>"},
        {"unknown entity", "<plist><dict><key>fr&bogus;ames</key><dict/></dict></plist>"},
        {"deep nesting", "<plist>" + deep},
        {"garbage after a key", "<plist><dict><key>frames</key>junk</dict></plist>"},
        {"root is an array", "<plist><array><dict/></array></plist>"},
        {"nul bytes", std::string("<plist>\0<dict>", 14)},
    };
    for (const Case& c : cases) EXPECT_TRUE(parseAtlasPlist(c.xml).frames.empty()) << c.what;

    // Frames with unusable rectangles are skipped; the good ones stay.
    std::string mixed = R"(<plist><dict><key>frames</key><dict>
        <key>neg</key><dict><key>frame</key><string>{{-5,0},{10,10}}</string></dict>
        <key>huge</key><dict><key>frame</key><string>{{0,0},{1e30,10}}</string></dict>
        <key>words</key><dict><key>frame</key><string>{{a,b},{c,d}}</string></dict>
        <key>three</key><dict><key>frame</key><string>{{1,2},{3}}</string></dict>
        <key>nan</key><dict><key>frame</key><string>{{nan,0},{1,1}}</string></dict>
        <key>ok</key><dict><key>frame</key><string>{{0,0},{2,2}}</string></dict>
    </dict></dict></plist>)";
    Atlas atlas = parseAtlasPlist(mixed);
    // Each bad rectangle costs only its own frame. The nan entry matters because every ordered
    // comparison with nan is false, so a check that only looks for values out of range would let
    // it through.
    ASSERT_EQ(atlas.frames.size(), 1u);
    EXPECT_EQ(atlas.frames[0].name, "ok");
}

TEST_F(CacheTest, SpriteFramesFromAPlistFileAndTheirPicture) {
    write("sub/boom.plist", kGoodPlist);
    // The plist names just atlas.png, so the name is resolved from the plist's own folder. At 40 x
    // 20 the picture holds all three frames, the furthest right ending at 30 + 4 = 34.
    write("sub/atlas.png", "PIC 40 20");
    SpriteFrameCache frames(*cache);
    EXPECT_EQ(frames.addFromFile("sub/boom.plist"), 3);
    auto frame = frames.find("01.png");
    ASSERT_NE(frame, nullptr);
    // The frame shares the cached picture and does not load a copy of its own.
    EXPECT_EQ(frame->picture, cache->find("sub/atlas.png"));
    EXPECT_EQ(frames.find("nope.png"), nullptr);

    // A frame outside its picture is refused; a plist or picture that cannot be read adds nothing.
    write("small.plist", R"(<plist><dict><key>frames</key><dict>
        <key>out</key><dict><key>frame</key><string>{{0,0},{50,50}}</string></dict></dict></dict></plist>)");
    // The plist above names no texture, so the picture is written under the plist's base name. Its
    // 10 x 10 pixels cannot hold the 50 x 50 frame.
    write("small.png", "PIC 10 10");
    EXPECT_EQ(frames.addFromFile("small.plist"), 0);
    EXPECT_EQ(frames.addFromFile("missing.plist"), 0);
    write("nopic.plist", kGoodPlist);  // names atlas.png, which is not beside it
    EXPECT_EQ(frames.addFromFile("nopic.plist"), 0);
}

}  // namespace
