// Which site the console component is made for: the registry hands its host site to every component it
// creates, through a plugin's factory or a stand-in alike.
#include "TestPorts.h"
#include "automation/ComponentRegistry.h"
#include "platform/Failure.h"

#include <QtTest>

using namespace vk;
using namespace vk::automation;

class TestComponentRegistry : public QObject {
    Q_OBJECT

private slots:
    void componentsServeTheSiteOfTheirCreation() {
        ComponentRegistry registry(QStringLiteral("/nonexistent-plugins"));
        QStringList sites;
        auto log = std::make_shared<test::FakeHostLog>();
        registry.overrideHost([&](const QString& site) {
            sites.append(site);
            return test::makeFakeHost(log);
        });
        registry.createHost(); // before the console has told the add-in its paths
        registry.setHostSite(QStringLiteral("/srv/site A"));
        QCOMPARE(registry.hostSite(), QStringLiteral("/srv/site A"));
        registry.createHost();
        registry.setHostSite(QStringLiteral("/srv/site B/"));
        registry.createHost();
        QCOMPARE(sites,
                 (QStringList{QString(), QStringLiteral("/srv/site A"), QStringLiteral("/srv/site B/")}));
    }

    void standInsAndMissingComponents() {
        ComponentRegistry registry(QStringLiteral("/nonexistent-plugins"));
        registry.setHostSite(QStringLiteral("/srv/site"));
        auto log = std::make_shared<test::FakeHostLog>();
        int made = 0;
        // A stand-in that does not care about the site.
        registry.overrideHost([&] {
            ++made;
            return test::makeFakeHost(log);
        });
        QVERIFY(registry.createHost() != nullptr);
        QCOMPARE(made, 1);
        // Not installed wins over a stand-in.
        registry.setMissing(QString::fromLatin1(HostProgId).toUpper());
        QVERIFY_THROWS_EXCEPTION(Failure, registry.createHost());
        QCOMPARE(made, 1);
        registry.setMissing(QString::fromLatin1(HostProgId), false);
        QVERIFY(registry.createHost() != nullptr);
        // Without the stand-in the plugin is looked for, and there is none.
        registry.overrideHost(std::function<std::unique_ptr<HostComponent>()>());
        QVERIFY_THROWS_EXCEPTION(Failure, registry.createHost());
        QCOMPARE(made, 2);
    }
};

QTEST_GUILESS_MAIN(TestComponentRegistry)
#include "tst_componentregistry.moc"
