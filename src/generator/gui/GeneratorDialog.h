#pragma once

// The password generator: makes a value for one field of the entry editor, of characters or of words, no
// longer than the field's limit, and shows how strong it is. OK hands the value to the field.

#include "generator/PasswordGenerator.h"

#include <QDialog>
#include <QLatin1StringView>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vk::generator {

class StrengthMeter;

namespace names::Generator {
using Name = QLatin1StringView;
inline constexpr Name Window{"PasswordGenerator"};
inline constexpr Name Length{"GenLength"};
inline constexpr Name Upper{"GenUpper"};
inline constexpr Name Lower{"GenLower"};
inline constexpr Name Digits{"GenDigits"};
inline constexpr Name Symbols{"GenSymbols"};
inline constexpr Name NoLookAlikes{"GenNoLookAlikes"};
inline constexpr Name Passphrase{"GenPassphrase"};
inline constexpr Name Words{"GenWords"};
inline constexpr Name Separator{"GenSeparator"};
inline constexpr Name Result{"GenResult"};
inline constexpr Name Notice{"GenNotice"};
inline constexpr Name StrengthBar{"GenStrengthBar"};
inline constexpr Name StrengthText{"GenStrengthText"};
inline constexpr Name Regenerate{"GenRegenerate"};
inline constexpr Name Ok{"GenOk"};
inline constexpr Name Cancel{"GenCancel"};
} // namespace names::Generator

class GeneratorDialog : public QDialog {
    Q_OBJECT

public:
    // limit: the field's limit in characters. words: the passphrase words; empty reads the word list the
    // first time a passphrase is asked for.
    explicit GeneratorDialog(int limit, QWidget* parent = nullptr, QStringList words = {});

    // The value made last (empty when the options were refused).
    QString value() const;
    Options options() const;
    void regenerate();

private:
    void build();
    void optionsChanged();

    int m_limit;
    QStringList m_words;
    bool m_wordsRead = false;
    QSpinBox* m_length = nullptr;
    QCheckBox* m_upper = nullptr;
    QCheckBox* m_lower = nullptr;
    QCheckBox* m_digits = nullptr;
    QCheckBox* m_symbols = nullptr;
    QCheckBox* m_noLookAlikes = nullptr;
    QCheckBox* m_passphrase = nullptr;
    QSpinBox* m_wordCount = nullptr;
    QLineEdit* m_separator = nullptr;
    QLineEdit* m_result = nullptr;
    QLabel* m_notice = nullptr;
    StrengthMeter* m_strength = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace vk::generator
