/*
 * Shows a modal warning that printing exposes password information and asks whether to go on.
 * Print is the default button, so Enter presses it. Cancel and Esc reject.
 */
#include "reports/gui/PrintConfirmScreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vk::reports {

PrintConfirmScreen::PrintConfirmScreen(std::function<bool()> canPrint, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_canPrint(std::move(canPrint)) {
    setObjectName(QStringLiteral("frmPrintConfirm"));
    setWindowTitle(QStringLiteral("CAUTION!"));
    setModal(true);

    auto* warning = new QLabel(this);
    warning->setObjectName(QStringLiteral("Image1"));
    warning->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(48, 48));

    auto* risk = new QLabel(
        QStringLiteral(
            "Printing password information increases the chance of them being found by other people."),
        this);
    risk->setObjectName(QStringLiteral("Label1"));
    risk->setWordWrap(true);
    QFont bold = risk->font();
    bold.setBold(true);
    risk->setFont(bold);
    QPalette darkRed = risk->palette();
    darkRed.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    risk->setPalette(darkRed);

    auto* question = new QLabel(QStringLiteral("Are you sure you still want to print?"), this);
    question->setObjectName(QStringLiteral("Label2"));
    question->setFont(bold);

    auto* print = new QPushButton(QStringLiteral("&Print"), this);
    print->setObjectName(QStringLiteral("Command20"));
    print->setToolTip(QStringLiteral("Start printing."));
    print->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    cancel->setToolTip(QStringLiteral("Cancel print."));
    connect(print, &QPushButton::clicked, this, &PrintConfirmScreen::startPrinting);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* texts = new QVBoxLayout;
    texts->addWidget(risk);
    texts->addWidget(question);
    auto* top = new QHBoxLayout;
    top->addWidget(warning, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(print);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // SetFixedSize sizes the dialog to its contents and stops resizing. The fixed 320-pixel width
    // of the wrapping label sets the width of the text column and so how many lines the warning
    // takes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    risk->setFixedWidth(320);
}

void PrintConfirmScreen::startPrinting() {
    // The check runs on each click, so if it has turned false since the dialog opened, Print
    // leaves the dialog open. An empty std::function skips the check and accepts at once.
    if (m_canPrint && !m_canPrint())
        return;
    accept();
}

} // namespace vk::reports
