/*
 * Shows one value's strength as a progress bar over a plain-text label: showStrengthOf asks
 * strengthOf for the estimate, fills the bar with its bits, colours the bar by score and words the
 * score and guessing time below it.
 */
#include "generator/gui/StrengthMeter.h"

#include "generator/Strength.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace vk::generator {

StrengthMeter::StrengthMeter(QLatin1StringView barName, QLatin1StringView textName, QWidget* parent)
    : QWidget(parent), m_bar(new QProgressBar(this)), m_text(new QLabel(this)) {
    // The bar above its words, so that the meter fits beside other controls of a row.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_bar->setObjectName(barName);
    m_bar->setRange(0, FullBits);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(10);
    m_text->setObjectName(textName);
    m_text->setTextFormat(Qt::PlainText);
    column->addWidget(m_bar);
    column->addWidget(m_text);
}

void StrengthMeter::showStrengthOf(const QString& text) {
    if (text.isEmpty()) {
        m_bar->setValue(0);
        m_text->clear();
        return;
    }
    const Strength s = strengthOf(text);
    // Any non-empty value shows at least one bit so its bar is never blank, and anything past
    // FullBits fills it; 37.6 bits shows as 38 of 100.
    m_bar->setValue(std::clamp(static_cast<int>(std::lround(s.bits)), 1, FullBits));
    // Indexed by score, weakest first; the clamp keeps the index within the five entries.
    static const char* const Colours[] = {"#c0392b", "#e67e22", "#d4ac0d", "#7cb342", "#2e7d32"};
    m_bar->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: %1; }")
                             .arg(QLatin1StringView(Colours[std::clamp(s.score, 0, 4)])));
    m_text->setText(QStringLiteral("%1: %2 to guess").arg(scoreText(s.score), s.guessTimeText));
    m_text->setToolTip(QStringLiteral("About %1 bits; the time assumes %2 guesses a second against a copy "
                                      "of the data.")
                           .arg(std::lround(s.bits))
                           .arg(GuessesPerSecond, 0, 'g'));
}

} // namespace vk::generator
