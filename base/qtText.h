#pragma once

// The one crossing between the core's Windows-1251 strings and Qt's QString.

#include <QString>
#include <QValidator>

#include <optional>
#include <string>
#include <string_view>

namespace nerrik {

QString ToQString(std::string_view cp1251);

/// The text in Windows-1251, or nothing when it holds a character the code page lacks.
std::optional<std::string> FromQString(const QString& text);

/// Refuses, at input, any character that Windows-1251 cannot hold.
class Cp1251Validator final : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

} // namespace nerrik
