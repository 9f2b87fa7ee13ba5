#pragma once
// The core keeps 8-bit strings; Qt takes and gives them as Latin-1.

#include <QString>
#include <string>

namespace platform {

inline QString ToQ(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace platform
