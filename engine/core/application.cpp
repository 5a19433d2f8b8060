// The single application object of the process.
#include "engine/core/application.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<Application*> g_application{nullptr};
}

Application::Application() {
    g_application.store(this);
}

Application::~Application() {
    Application* self = this;
    g_application.compare_exchange_strong(self, nullptr);
}

Application* Application::instance() {
    return g_application.load();
}

}  // namespace engine
