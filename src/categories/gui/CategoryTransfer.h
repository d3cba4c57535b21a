#pragma once

// frmXFer: moves every entry of one category to another.

#include "categories/gui/CategoryScreens.h"

#include <QDialog>
#include <QPixmap>

class QComboBox;

namespace vk::categories {

namespace names::frmXFer {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmXFer"};
inline constexpr Name Combo1{"Combo1"};     // from
inline constexpr Name Combo2{"Combo2"};     // to
inline constexpr Name Command2{"Command2"}; // transfer
inline constexpr Name Command5{"Command5"}; // close
inline constexpr Name Picture1{"Picture1"}; // logo
} // namespace names::frmXFer

// The question asked before a transfer: how many entries move, from which category to which. The count
// includes every account's entries, private ones too, since all of them move.
QString transferQuestion(int count, const QString& from, const QString& to);

class CategoryTransfer : public QDialog {
    Q_OBJECT

public:
    CategoryTransfer(store::StoreContext& ctx, const QPixmap& logo, bool bypassConfirm,
                     QWidget* parent = nullptr);

    void transfer();
    // Whether a transfer completed: the chart then shows the new counts.
    bool transferred() const { return m_transferred; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    store::StoreContext& m_ctx;
    bool m_bypassConfirm;
    bool m_transferred = false;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QPushButton* m_go = nullptr;
};

} // namespace vk::categories
