#pragma once

// A length limit for a one-line box that counts characters (code points), not the UTF-16 units Qt's own
// maximum length counts: an emoji is one character, and no limit ever cuts one in half.
//
// Typing at the limit is refused and the caret stays where it was. A paste (keys, context menu, or any
// other edit) that does not fit is cut at the last whole character that fits, or refused when nothing
// fits, and the box says so in a tooltip. A longer value set by code is shown whole and may be
// shortened, but no edit makes it longer. Characters listed as discarded never enter by any edit.

#include <QObject>
#include <QString>
#include <QStringView>

class QLineEdit;

namespace vk::widgets {

// The number of characters of text: a surrogate pair counts once.
qsizetype characterCount(QStringView text);

// The longest start of text that holds at most count characters and ends between two characters as a
// reader sees them (never inside a surrogate pair, nor between a letter and its combining marks).
QString leftCharacters(const QString& text, qsizetype count);

class CharacterLimit : public QObject {
    Q_OBJECT

public:
    // Limits box (which owns the helper) to limit characters.
    CharacterLimit(QLineEdit* box, int limit, QString discarded = {});

    int limit() const { return m_limit; }
    // The last word the box showed about a cut or refused paste, empty until then.
    const QString& notice() const { return m_notice; }

signals:
    // A paste was cut or refused; notice says how.
    void limited(const QString& notice);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Inserts text at the caret (over the selection) as far as it fits; false when nothing was inserted.
    void insert(const QString& text);
    // Whether inserting text over the selection would need a cut or a discard.
    bool needsCare(const QString& text) const;
    QString withoutDiscarded(QString text) const;
    void edited();
    void tell(qsizetype kept, qsizetype offered);

    QLineEdit* m_box;
    int m_limit;
    QString m_discarded;
    QString m_last; // the text before the edit in progress
    QString m_notice;
};

} // namespace vk::widgets
