#pragma once

#include <QString>
#include <cstdint>
#include <exception>
#include <string>

// The one error type of the program: a number, a description for the user and the source
// that raised it. Link errors use their fixed numbers; other layers use kGeneralError unless a
// caller needs to tell them apart.
class KestaError : public std::exception {
public:
    static constexpr int32_t kGeneralError = -1;
    // "Invalid procedure call or argument": a call refused before it did anything, such as a
    // value a field cannot hold. Never a link error, so callers do not take it for a lost bus.
    static constexpr int32_t kInvalidArgument = 5;

    KestaError(int32_t number, QString description, QString source = {})
        : m_number(number), m_description(std::move(description)), m_source(std::move(source)),
          m_what(m_description.toStdString()) {}

    int32_t Number() const { return m_number; }
    const QString& Description() const { return m_description; }
    const QString& Source() const { return m_source; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int32_t m_number;
    QString m_description;
    QString m_source;
    std::string m_what;
};
