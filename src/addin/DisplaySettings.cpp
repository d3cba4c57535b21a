/*
 * Reads and writes the details view's display mode as per-user settings under RegistryKeyPath.
 * Every settings call is wrapped so that an exception is traced and swallowed: a failed read
 * yields an invalid variant, and a failed create or write changes nothing. A click stores the
 * clicked box's value and then sets the other box to "0", so after a click whose writes succeed,
 * at most one of the two values holds "1".
 */
#include "addin/DisplaySettings.h"

#include "platform/Logging.h"
#include "store/Retry.h"

namespace vk::addin {

void CreateUserKey(platform::UserSettings& settings, const QString& keyPath) {
    try {
        settings.createKey(keyPath);
    } catch (...) {
        platform::traceSwallowed("CreateUserKey");
    }
}

QVariant ReadUserValue(const platform::UserSettings& settings, const QString& keyPath, const QString& name) {
    try {
        const QVariant v = settings.read(keyPath, name);
        // Only text and 32-bit values are passed on; a UInt value comes back through toInt.
        switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::Int:
        case QMetaType::UInt:
            return v.toInt();
        default:
            return {};
        }
    } catch (...) {
        platform::traceSwallowed("ReadUserValue");
        return {};
    }
}

void WriteUserValue(platform::UserSettings& settings, const QString& keyPath, const QString& name,
                    const QVariant& value, ValueType type) {
    try {
        // The value is converted to the requested type before writing: String stores its text
        // form, and Number32 stores toInt of it.
        settings.write(keyPath, name,
                       type == ValueType::String ? QVariant(value.toString()) : QVariant(value.toInt()));
    } catch (...) {
        platform::traceSwallowed("WriteUserValue");
    }
}

void SaveDisplaySetting(platform::UserSettings& settings, const QString& name, const QString& text) {
    // The key is created before each write, so a first save also works when the key does not exist
    // yet.
    CreateUserKey(settings, RegistryKeyPath);
    WriteUserValue(settings, RegistryKeyPath, name, text, ValueType::String);
}

bool DisplaySettingOn(const platform::UserSettings& settings, const QString& name) {
    const QVariant v = ReadUserValue(settings, RegistryKeyPath, name);
    // With "0" in front, an absent or empty value still gives a text that starts with a digit; a
    // stored "1" becomes "01".
    const QString text = QStringLiteral("0") + (v.isValid() ? v.toString() : QString());
    return store::leadingNumber(text) != 0.0;
}

void SaveDiscreetClicked(platform::UserSettings& settings, bool checked) {
    SaveDisplaySetting(settings, DiscreetValue, checked ? QStringLiteral("1") : QStringLiteral("0"));
    SaveDisplaySetting(settings, HideValue, QStringLiteral("0"));
}

void SaveHideClicked(platform::UserSettings& settings, bool checked) {
    SaveDisplaySetting(settings, HideValue, checked ? QStringLiteral("1") : QStringLiteral("0"));
    SaveDisplaySetting(settings, DiscreetValue, QStringLiteral("0"));
}

} // namespace vk::addin
