#pragma once
// What a person sees of a dialog a script drew: every caption (labels,
// buttons, check boxes, radio buttons, group box titles) whole in its
// control, the control inside its window, and no other control over it.

#include <QStringList>
#include <QWidget>

// The faults found in Window, one line each naming the caption; empty when
// every caption shows.
QStringList AuditCaptions(QWidget& Window);
