/*
 * Builds the generator's form and turns its controls into an Options value that generate acts on.
 * Every change to a control goes through optionsChanged, which enables only the controls of the
 * chosen route and then calls regenerate, so the shown value always follows the options.
 * regenerate fills the result, the notice and the strength meter from one Generated and enables OK
 * only when a value was made; value() then reads the result box. Unless words were given to the
 * constructor, the word list is read at most once, the first time a passphrase is asked for.
 */
#include "generator/gui/GeneratorDialog.h"

#include "generator/gui/StrengthMeter.h"

#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vk::generator {

namespace n = names::Generator;

namespace {

constexpr int DefaultLength = 20;
constexpr int MostWords = 20;

QCheckBox* namedCheck(QWidget* parent, QLatin1StringView name, const QString& text, bool checked) {
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

} // namespace

// m_wordsRead starts true when words were passed in, so a passphrase never replaces them with the
// file's words.
GeneratorDialog::GeneratorDialog(int limit, QWidget* parent, QStringList words)
    : QDialog(parent), m_limit(limit), m_words(std::move(words)), m_wordsRead(!m_words.isEmpty()) {
    setObjectName(n::Window);
    setWindowTitle(QStringLiteral("Generate Password"));
    build();
    // Called once here so the dialog opens with a value already made.
    regenerate();
}

void GeneratorDialog::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* form = new QFormLayout;

    m_length = new QSpinBox(this);
    m_length->setObjectName(n::Length);
    // max keeps the range valid when the limit is below one; the length then sits at 1 and
    // generate refuses because of the limit itself.
    m_length->setRange(1, std::max(1, m_limit));
    // The default of 20 is lowered to the limit for a shorter field, e.g. to 12 for a 12-character
    // field.
    m_length->setValue(std::min(DefaultLength, m_limit));
    m_length->setToolTip(QStringLiteral("At most %1 characters: the field's limit.").arg(m_limit));
    form->addRow(QStringLiteral("&Length:"), m_length);

    auto* classes = new QHBoxLayout;
    m_upper = namedCheck(this, n::Upper, QStringLiteral("A-Z"), true);
    m_lower = namedCheck(this, n::Lower, QStringLiteral("a-z"), true);
    m_digits = namedCheck(this, n::Digits, QStringLiteral("0-9"), true);
    m_symbols = namedCheck(this, n::Symbols, QStringLiteral("!#$%..."), true);
    for (QCheckBox* c : {m_upper, m_lower, m_digits, m_symbols})
        classes->addWidget(c);
    form->addRow(QStringLiteral("Characters:"), classes);
    // Splitting on an empty string gives every character between two empty pieces, so the label
    // reads "0 O o 1 l I |" once the outer blanks are trimmed.
    m_noLookAlikes = namedCheck(this, n::NoLookAlikes,
                                QStringLiteral("No look-alike characters (%1)")
                                    .arg(LookAlikes.split(QString()).join(QLatin1Char(' ')).trimmed()),
                                false);
    form->addRow(QString(), m_noLookAlikes);

    m_passphrase = namedCheck(this, n::Passphrase, QStringLiteral("&Passphrase of words"), false);
    form->addRow(QString(), m_passphrase);
    auto* wordRow = new QHBoxLayout;
    m_wordCount = new QSpinBox(this);
    m_wordCount->setObjectName(n::Words);
    m_wordCount->setRange(1, MostWords);
    m_wordCount->setValue(5);
    // The separator starts as "-", matching Options' default, and takes at most three characters,
    // each counted by fromWords against the limit.
    m_separator = new QLineEdit(QStringLiteral("-"), this);
    m_separator->setObjectName(n::Separator);
    m_separator->setMaxLength(3);
    m_separator->setFixedWidth(50);
    wordRow->addWidget(m_wordCount);
    wordRow->addWidget(new QLabel(QStringLiteral("words, separated by"), this));
    wordRow->addWidget(m_separator);
    wordRow->addStretch();
    form->addRow(QStringLiteral("Words:"), wordRow);
    outer->addLayout(form);

    m_result = new QLineEdit(this);
    m_result->setObjectName(n::Result);
    m_result->setReadOnly(true);
    m_result->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_result->setMinimumWidth(QFontMetrics(m_result->font()).horizontalAdvance(QLatin1Char('M')) * 52);
    outer->addWidget(m_result);
    m_strength = new StrengthMeter(n::StrengthBar, n::StrengthText, this);
    outer->addWidget(m_strength);
    m_notice = new QLabel(this);
    m_notice->setObjectName(n::Notice);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    outer->addWidget(m_notice);

    auto* buttons = new QHBoxLayout;
    auto* again = new QPushButton(QStringLiteral("&Regenerate"), this);
    again->setObjectName(n::Regenerate);
    // Regenerate and Cancel are not auto-default, so Enter in the form presses OK.
    again->setAutoDefault(false);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(n::Ok);
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(n::Cancel);
    cancel->setAutoDefault(false);
    buttons->addWidget(again);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    outer->addLayout(buttons);

    connect(again, &QPushButton::clicked, this, &GeneratorDialog::regenerate);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // valueChanged and textChanged fire on every step or keystroke, so each edit makes a new value
    // at once.
    connect(m_length, &QSpinBox::valueChanged, this, &GeneratorDialog::optionsChanged);
    connect(m_wordCount, &QSpinBox::valueChanged, this, &GeneratorDialog::optionsChanged);
    connect(m_separator, &QLineEdit::textChanged, this, &GeneratorDialog::optionsChanged);
    for (QCheckBox* c : {m_upper, m_lower, m_digits, m_symbols, m_noLookAlikes, m_passphrase})
        connect(c, &QCheckBox::toggled, this, &GeneratorDialog::optionsChanged);
}

Options GeneratorDialog::options() const {
    Options o;
    o.length = m_length->value();
    o.upper = m_upper->isChecked();
    o.lower = m_lower->isChecked();
    o.digits = m_digits->isChecked();
    o.symbols = m_symbols->isChecked();
    o.noLookAlikes = m_noLookAlikes->isChecked();
    o.passphrase = m_passphrase->isChecked();
    o.words = m_wordCount->value();
    o.separator = m_separator->text();
    o.limit = m_limit;
    return o;
}

void GeneratorDialog::optionsChanged() {
    const bool words = m_passphrase->isChecked();
    // A passphrase ignores length and classes, so those controls are disabled while it is chosen,
    // and the word controls are disabled otherwise.
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_length, m_upper, m_lower, m_digits, m_symbols, m_noLookAlikes})
        w->setEnabled(!words);
    m_wordCount->setEnabled(words);
    m_separator->setEnabled(words);
    regenerate();
}

void GeneratorDialog::regenerate() {
    const Options o = options();
    // m_wordsRead is set even when the file cannot be read, so a missing list is not read again;
    // m_words stays empty and generate answers with its notice.
    if (o.passphrase && !m_wordsRead) {
        m_words = readWordList();
        m_wordsRead = true;
    }
    const Generated made = generate(o, m_words);
    m_result->setText(made.value);
    m_notice->setText(made.notice);
    m_strength->showStrengthOf(made.value);
    // OK follows Generated::ok: a refusal leaves the result empty and OK disabled.
    m_ok->setEnabled(made.ok());
}

QString GeneratorDialog::value() const {
    return m_result->text();
}

} // namespace vk::generator
