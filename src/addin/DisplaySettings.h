#pragma once

// The details view's display mode, remembered per user under the console's key.

#include "platform/Ports.h"

#include <QString>
#include <QVariant>

namespace vk::addin {

inline const QString RegistryKeyPath = QStringLiteral("Software\\ZuvoConsole");
inline const QString DiscreetValue = QStringLiteral("VK_Discreet");
inline const QString HideValue = QStringLiteral("VK_Hide");

enum class ValueType { String, Number32 };

void CreateUserKey(platform::UserSettings& settings, const QString& keyPath);
// A string's text, a 32-bit number's value, or nothing (an invalid variant) for anything else.
QVariant ReadUserValue(const platform::UserSettings& settings, const QString& keyPath, const QString& name);
void WriteUserValue(platform::UserSettings& settings, const QString& keyPath, const QString& name,
                    const QVariant& value, ValueType type);
void SaveDisplaySetting(platform::UserSettings& settings, const QString& name, const QString& text);

// Start-up reading: "0" put in front of the stored value, read as a number, not 0.
bool DisplaySettingOn(const platform::UserSettings& settings, const QString& name);

// What a click on one of the two boxes writes: the clicked box's value, then the other's "0".
void SaveDiscreetClicked(platform::UserSettings& settings, bool checked);
void SaveHideClicked(platform::UserSettings& settings, bool checked);

} // namespace vk::addin
