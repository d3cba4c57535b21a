#pragma once

#include "platform/Ports.h"
#include "store/Engine.h"

namespace vk::store {

// Ends the process the way the ports do, after wiping the engine's keys: a process that ends at once
// runs no destructor that would wipe them.
class WipeKeysOnEnd final : public platform::ProcessControl {
public:
    explicit WipeKeysOnEnd(platform::ProcessControl& process) : m_process(process) {}

    // The engine whose keys go with the process; set once it exists.
    void setEngine(Engine* engine) { m_engine = engine; }

    void end(int code) override {
        if (m_engine)
            m_engine->wipeKeys();
        m_process.end(code);
    }
    bool ended() const override { return m_process.ended(); }

private:
    platform::ProcessControl& m_process;
    Engine* m_engine = nullptr;
};

} // namespace vk::store
