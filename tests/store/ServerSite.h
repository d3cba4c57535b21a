#pragma once

// A site's schema of its own on the throwaway test server (VK_TEST_PG, which scripts/test.sh sets), made
// as a server site is made and dropped when the test ends. A test that needs the server skips without it.

#include "store/Engine.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QtTest>

namespace vk::test {

inline QString testServer() {
    return qEnvironmentVariable("VK_TEST_PG");
}

} // namespace vk::test

#define REQUIRE_SERVER()                                                                                     \
    if (vk::test::testServer().isEmpty())                                                                    \
    QSKIP("VK_TEST_PG is not set: run the tests through scripts/test.sh, which starts a throwaway server")

namespace vk::test {

class ServerSite {
public:
    ServerSite(store::Engine& engine, const QString& name) : m_engine(engine) {
        m_schema = QStringLiteral("vk_%1_%2").arg(name).arg(QCoreApplication::applicationPid());
        const QString base = testServer();
        connection = base + (base.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) +
                     QStringLiteral("options=-csearch_path%3D") + m_schema;
        drop();
        store::createServerSite(engine, connection);
    }
    ~ServerSite() {
        try {
            drop();
        } catch (...) {
            qWarning("the test schema could not be dropped");
        }
    }
    ServerSite(const ServerSite&) = delete;
    ServerSite& operator=(const ServerSite&) = delete;
    ServerSite(ServerSite&&) = delete;
    ServerSite& operator=(ServerSite&&) = delete;

    QString schema() const { return m_schema; }
    QString connection;

private:
    void drop() {
        store::Database db(m_engine, connection);
        db.execute(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_schema));
        db.close();
    }
    store::Engine& m_engine;
    QString m_schema;
};

} // namespace vk::test
