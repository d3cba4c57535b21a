#pragma once

// A temporary site: the add-in's three databases and the console's system database in one folder, which
// is both the program folder and the active folder, with a state wired to the scripted ports and the
// fake console component. SiteFixture gives the store's context, all that the store and the operations
// take; AddinFixture.h gives a whole AddinState for the tests of screens and the add-in. Both spell the
// context state->store and the console's values state->console.

#include "TestPorts.h"
#include "automation/ComponentRegistry.h"
#include "automation/HostContext.h"
#include "platform/ObservedMessageBox.h"
#include "store/Engine.h"
#include "store/StoreContext.h"

#include <QTemporaryDir>
#include <memory>

namespace vk::test {

// What an operation sees of the add-in: the ports, the console's context and the store's context, wired
// as AddinState wires them.
struct StoreState {
    StoreState(platform::Ports p, automation::ComponentRegistry& components, store::Engine& engine)
        : messageBox(p.messageBox), ports(p.withMessageBox(messageBox)),
          store(messageBox, p.busy, p.clock, components, engine, console) {}
    StoreState(const StoreState&) = delete;
    StoreState& operator=(const StoreState&) = delete;
    StoreState(StoreState&&) = delete;
    StoreState& operator=(StoreState&&) = delete;
    ~StoreState() = default;

    platform::ObservedMessageBox messageBox;
    platform::Ports ports;
    // Declared before the store's context, which reads it.
    automation::HostContext console;
    store::StoreContext store;
};

// The site's files, the scripted ports, the engine and the fake console component; the state comes with
// BasicSiteFixture.
class SiteFiles {
public:
    SiteFiles(const SiteFiles&) = delete;
    SiteFiles& operator=(const SiteFiles&) = delete;
    SiteFiles(SiteFiles&&) = delete;
    SiteFiles& operator=(SiteFiles&&) = delete;
    ~SiteFiles() = default;

    QString folder() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

    TestPorts ports;
    store::Engine engine;
    automation::ComponentRegistry registry;
    std::shared_ptr<FakeHostLog> host = std::make_shared<FakeHostLog>();

    // Fails the n-th (1-based) engine step whose name is in steps, counting from now; 0 turns it off.
    void failNth(int n, const QStringList& steps = {QStringLiteral("execute"), QStringLiteral("query")});
    int stepsSeen() const { return *m_seen; }

protected:
    SiteFiles();
    // Points the folders and the console's values of a state at the site, signed in as jsmith, role 2.
    void wire(automation::HostContext& console, store::StoreContext& store) const;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<int> m_seen = std::make_shared<int>(0);
};

template <typename State> class BasicSiteFixture : public SiteFiles {
public:
    BasicSiteFixture() : state(std::make_unique<State>(ports.ports(), registry, engine)) {
        wire(state->console, state->store);
    }
    std::unique_ptr<State> state;
};

using SiteFixture = BasicSiteFixture<StoreState>;

} // namespace vk::test
