// HTTP responses in a running game: a fixed step waits for an outstanding request, so its handler
// runs in the very next frame; the handler of a screen that was replaced meanwhile never runs.
#include <gtest/gtest.h>

#include "../unit/loopback_server.h"
#include "engine/services/net/http_client.h"
#include "scene_harness.h"

namespace {

using scenes::Harness;
using scenes::TestPackage;

class HttpInScenes : public ::testing::Test {
protected:
    HttpInScenes()
        : server([](testing_http::Connection& c) { c.respond(200, "OK", "index for " + c.path()); }),
          harness(package.path()) {
        harness.director().setView(harness.director().createView("My Game"));
        harness.director().runWithScene(engine::Scene::create());
        harness.frame();
    }

    std::shared_ptr<engine::HttpRequest> request(const std::string& path, std::vector<std::string>& handled) {
        auto r = engine::HttpRequest::create();
        r->setUrl(server.url(path));
        r->setHandler([&handled](engine::HttpClient&, const engine::HttpResponse& response) {
            handled.push_back(response.succeeded ? response.body : response.errorText);
        });
        return r;
    }

    testing_http::LoopbackServer server;
    TestPackage package;
    Harness harness;
};

TEST_F(HttpInScenes, AFixedStepDeliversTheResponseInTheNextFrame) {
    std::vector<std::string> handled;
    for (const char* path : {"/korvel/image1.php", "/p/1.jpg", "/p/2.jpg"})
        harness.engine().http().send(request(path, handled));
    EXPECT_TRUE(handled.empty());
    harness.frame();
    EXPECT_EQ(handled, (std::vector<std::string>{"index for /korvel/image1.php", "index for /p/1.jpg",
                                                 "index for /p/2.jpg"}));
}

TEST_F(HttpInScenes, TheHandlerOfAReplacedScreenNeverRuns) {
    std::vector<std::string> handled;
    auto screen = engine::Layer::create();
    harness.director().runningScene()->addChild(screen);
    auto owned = request("/p/1.jpg", handled);
    owned->setOwner(std::static_pointer_cast<const engine::Node>(screen));
    std::weak_ptr<engine::Layer> watch = screen;
    screen.reset();
    harness.engine().http().send(owned);
    harness.engine().http().send(request("/korvel/image1.php", handled));  // bound to no screen
    harness.director().replaceScene(engine::Scene::create());
    harness.frame();
    harness.frame();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(handled, (std::vector<std::string>{"index for /korvel/image1.php"}));
}

TEST_F(HttpInScenes, AResponseInTheFrameThatReplacedItsScreenIsDropped) {
    // Two page responses reach the pump together; the first one's handler opens the next screen,
    // so the second finds its screen replaced (not yet destroyed) and must not run.
    std::vector<std::string> handled;
    auto screen = engine::Layer::create();
    harness.director().runningScene()->addChild(screen);
    auto first = request("/p/1.jpg", handled);
    first->setHandler([&](engine::HttpClient&, const engine::HttpResponse& r) {
        handled.push_back(r.body);
        harness.director().replaceScene(engine::Scene::create());
    });
    auto second = request("/p/2.jpg", handled);
    for (const auto& r : {first, second}) {
        r->setOwner(std::static_pointer_cast<const engine::Node>(screen));
        harness.engine().http().send(r);
    }
    screen.reset();
    harness.frame();
    harness.frame();
    EXPECT_EQ(handled, (std::vector<std::string>{"index for /p/1.jpg"}));
}

}  // namespace
