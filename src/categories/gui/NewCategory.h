#pragma once

// frmCatAdd: the name of a new category, refused when blank, with an apostrophe, or taken.

#include "categories/gui/CategoryScreens.h"

#include <QDialog>

class QPushButton;

namespace vk::categories {

struct CategoryRunState;

namespace names::frmCatAdd {
using Name = QLatin1StringView;
inline constexpr Name Window{"frmCatAdd"};
inline constexpr Name Text2{"Text2"};
inline constexpr Name Command21{"Command21"}; // save
inline constexpr Name Command1{"Command1"};   // cancel
} // namespace names::frmCatAdd

class NewCategory : public QDialog {
    Q_OBJECT

public:
    NewCategory(store::StoreContext& ctx, CategoryRunState& run, CategoryLists lists, bool bypassConfirm,
                QWidget* parent = nullptr);

    void save();
    QLineEdit* nameBox() const { return m_name; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    store::StoreContext& m_ctx;
    CategoryRunState& m_run;
    CategoryLists m_lists;
    bool m_bypassConfirm;
    QLineEdit* m_name = nullptr;
};

} // namespace vk::categories
