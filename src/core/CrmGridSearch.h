#pragma once
// The grid's search: the binding the calendars join it through and the quick
// search over the `filter` field. Private to the grid's own files.

#include "core/CrmGrid.h"

#include "api/ApiRoutines.h"

#include <QLineEdit>

// The calendars join the grid's search through this binding; the date edits
// and pick lists through the grid's own TCrmData.
class TCrmGrid::SearchBinding : public ICrmSearchBinding {
public:
    void JoinSearchControl(ICrmSearchControl* control) override
    {
        if (!controls.contains(control))
            controls.append(control);
    }
    void LeaveSearchControl(ICrmSearchControl* control) override { controls.removeAll(control); }
    QList<ICrmSearchControl*> controls;
};

// The quick search: the `filter` field compared with LIKE and the typed
// text, made safe for the SQL string.
class TCrmGrid::QuickSearch : public ICrmSearchControl {
public:
    QLineEdit* edit = nullptr;
    QString field;
    QString GetSearchSQL() override
    {
        const QString text = edit ? edit->text() : QString();
        if (text.isEmpty() || field.isEmpty())
            return QString();
        const QString value = text.contains(u'%') ? text : u'%' + text + u'%';
        return QStringLiteral(" %1 LIKE \"%2\"").arg(field, SafeLikeString(value));
    }
};
