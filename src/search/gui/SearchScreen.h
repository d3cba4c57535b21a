#pragma once

// frmSearch: finds every entry the account may see whose values hold a word or phrase, lists them, and
// shows a chosen one in the main window. Modal at first; detached, it stays over the main window while
// the main window is used, without covering other programs or the main window's own dialogs.

#include "search/SearchRun.h"

#include <QDialog>
#include <QLatin1StringView>
#include <QPixmap>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace vk::search {

namespace names::frmSearch {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmSearch"};
inline constexpr Name Text1{"Text1"};
inline constexpr Name Command1{"Command1"}; // search
inline constexpr Name List1{"List1"};
inline constexpr Name Label4{"Label4"};       // count
inline constexpr Name Label3{"Label3"};       // busy text
inline constexpr Name Picture4{"Picture4"};   // busy picture
inline constexpr Name Command2{"Command2"};   // detach
inline constexpr Name Command15{"Command15"}; // close
inline constexpr Name Picture1{"Picture1"};   // logo
} // namespace names::frmSearch

// Reports when a widget is hidden: the detached search closes when the main window's contents are
// hidden (locked in place or to the tray), so no result stays on show over a locked window.
class HiddenWatcher : public QObject {
    Q_OBJECT
public:
    explicit HiddenWatcher(QWidget* watched);

signals:
    void hidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

struct SearchSetup {
    QPixmap logo;
    bool detached = false;
    // Shows the chosen entry in the main window.
    std::function<void(qint64 key, const QString& text)> choose;
    // Holds the main window still while a search runs (true) and lets it go again (false).
    std::function<void(bool busy)> holdOwner;
};

class SearchScreen : public QDialog {
    Q_OBJECT

public:
    SearchScreen(store::StoreContext& ctx, SearchSetup setup, QWidget* parent = nullptr);
    ~SearchScreen() override;
    Q_DISABLE_COPY_MOVE(SearchScreen)

    void search();
    void resultChosen();
    void detach();
    bool detachRequested() const { return m_detachRequested; }
    bool searching() const { return m_run.running(); }

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    void searchDone(bool ok, const QList<entries::ListedEntry>& results);
    void setBusy(bool on);

    store::StoreContext& m_ctx;
    SearchSetup m_setup;
    SearchRun m_run;
    bool m_detachRequested = false;
    bool m_holding = false; // busy: the pointer and the owner are held
    QLineEdit* m_phrase = nullptr;
    QPushButton* m_go = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_busyText = nullptr;
    QLabel* m_busyPicture = nullptr;
    QPushButton* m_detach = nullptr;
    QTimer* m_spin = nullptr;
    int m_angle = 0;
};

} // namespace vk::search
