// The rules a new PIN must meet, shown under its field: a caption and one row
// per rule with a green (met) or grey (not met) indicator. Rows stand in the
// order of their texts, whatever order the caller added them in.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QVBoxLayout;

namespace Primitives {

class DialogPinError : public QWidget {
public:
    // Rule text -> whether a PIN meets it. Every rule carries a predicate.
    using Rules = std::map<QString, std::function<bool(const QString&)>>;

    DialogPinError(const QString& title, const Rules& rules, QWidget* parent = nullptr);

    // Checks the PIN against every rule and rebuilds the rows; true when all
    // hold (also when there are no rules).
    bool validate(const QString& pin);

private:
    Rules rules;
    QVBoxLayout* rows;
};

} // namespace Primitives
