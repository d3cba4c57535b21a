#pragma once

#include <QString>
#include <exception>

namespace vk {

// A failure raised by the engine, a component or the platform. It carries the three parts that make up
// the last-error text: where it came from, its number and what went wrong.
class Failure : public std::exception {
public:
    Failure(QString source, int number, QString description)
        : m_source(std::move(source)), m_number(number), m_description(std::move(description)),
          m_what(text().toUtf8()) {}

    const QString& source() const { return m_source; }
    int number() const { return m_number; }
    const QString& description() const { return m_description; }

    // source, ": ", number, ": ", description
    QString text() const {
        return m_source + QStringLiteral(": ") + QString::number(m_number) + QStringLiteral(": ") +
               m_description;
    }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_source;
    int m_number;
    QString m_description;
    QByteArray m_what;
};

} // namespace vk
