#pragma once

#include <QLabel>

// The small explanatory text under a control: dimmed, slightly smaller, wrapping instead of
// widening the form.
class Hint : public QLabel
{
    Q_OBJECT

public:
    explicit Hint(const QString &text, QWidget *parent = nullptr);
};
