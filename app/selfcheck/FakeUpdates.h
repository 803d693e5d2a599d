#pragma once

#include "app/selfcheck/FeedServing.h"
#include "ui/models/update/AppUpdating.h"

#include <QTemporaryDir>

#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

class AppUpdater;
class QSettings;
struct UpdateConfiguration;

namespace SelfCheck {

// The updater the self-check puts in the app's slot: it counts what the menu and the General
// pane ask of it and passes every check on to a real updater (automatic checks off) that reads
// a feed served from 127.0.0.1 and signed with a key made for this object. Nothing leaves the
// machine. Main thread only.
class FakeUpdates final : public AppUpdating
{
public:
    // With `tamperedSignature` the feed's signature is not the feed's, which the real updater
    // must refuse.
    explicit FakeUpdates(bool tamperedSignature = false);
    ~FakeUpdates() override;

    [[nodiscard]] int checks() const { return m_checks; }
    [[nodiscard]] AppUpdater &updater() const { return *m_updater; }

    [[nodiscard]] bool checksAutomatically() const override { return m_checksAutomatically; }
    void setChecksAutomatically(bool checksAutomatically) override;
    [[nodiscard]] bool canCheckForUpdates() const override { return true; }
    void checkForUpdates() override;

private:
    int m_checks = 0;
    bool m_checksAutomatically = true;
    QTemporaryDir m_folder;
    std::unique_ptr<QSettings> m_settings;
    TestSigner m_signer;
    FeedServer m_server;
    std::unique_ptr<AppUpdater> m_updater;
};

inline constexpr std::chrono::milliseconds feedReadTimeout {5000};

// Records "and the signed feed is read": the real updater behind `updates` answers within
// feedReadTimeout with anything but a failure.
QCoro::Task<> checkFeedRead(const FakeUpdates &updates);

// Records checks 2 and 3 of what the build carries. With a release key: the feed is the
// product's, the key is a 32-byte Ed25519 key, and a feed signed otherwise is refused. Without
// one the build can verify no feed, so it must fetch none. Probes a loopback server only.
QCoro::Task<> checkUpdateBuild(const UpdateConfiguration &configuration);

} // namespace SelfCheck
