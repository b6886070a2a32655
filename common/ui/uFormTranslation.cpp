/*
 * Carries a window's translation lines into its widgets and actions. TranslateForm settles the
 * file path, gets target, property and value triples from ReadFormTranslation, finds the target by
 * object name and passes it to SetPropertyFromText. That function picks a setter by property name,
 * and the setter then tests the object's class to find the Qt call that takes the text. A target
 * or property that matches nothing is passed over without an error.
 */
#include "uFormTranslation.h"

#include "uGlobal.h"
#include "uLanguage.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QWidget>

namespace {

bool Is(const QString& name, const char* vclName)
{
    return name.compare(QLatin1String(vclName), Qt::CaseInsensitive) == 0;
}

// The tab widget that shows `page` as one of its tabs, with its index.
QTabWidget* TabOf(QWidget* page, int& index)
{
    // QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the page's
    // grandparent, not its parent.
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    index = tabs ? tabs->indexOf(page) : -1;
    return index >= 0 ? tabs : nullptr;
}

// Climbs to the nearest tool box, because QToolBox wraps its pages in scroll areas. A label deeper
// inside a page also reaches the box, but indexOf gives -1 for it, so only the page itself counts.
QToolBox* ToolBoxOf(QWidget* page, int& index)
{
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* box = qobject_cast<QToolBox*>(w)) {
            index = box->indexOf(page);
            return index >= 0 ? box : nullptr;
        }
    }
    return nullptr;
}

bool SetQtProperty(QObject* component, const char* name, const QVariant& value)
{
    // The declared property is looked up first, since setProperty with an unknown name would
    // quietly add a dynamic property to the object.
    const int index = component->metaObject()->indexOfProperty(name);
    return index >= 0 && component->metaObject()->property(index).isWritable() && component->setProperty(name, value);
}

void SetCaption(QObject* component, const QString& text)
{
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
        return;
    }
    // A menu is a popup window to Qt, so it must be caught before the isWindow test below.
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        menu->setTitle(text);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(component);
    if (!widget)
        return;
    // Pages are tested before group boxes: a group box that serves as a tab page gets its tab text
    // changed, not its own title.
    int index = -1;
    if (QTabWidget* tabs = TabOf(widget, index)) {
        tabs->setTabText(index, text);
        return;
    }
    if (QToolBox* box = ToolBoxOf(widget, index)) {
        box->setItemText(index, text);
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(text);
        return;
    }
    if (widget->isWindow() || qobject_cast<QDockWidget*>(widget)) {
        widget->setWindowTitle(text);
        return;
    }
    // Stops at the first property that takes the text, so "title" is tried only when "text" is
    // absent or refused.
    SetQtProperty(widget, "text", text) || SetQtProperty(widget, "title", text);
}

void SetItems(QObject* component, const QStringList& items)
{
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        // clear() drops both the index and the typed text, so they are saved first.
        const int chosen = combo->currentIndex();
        const QString typed = combo->isEditable() ? combo->currentText() : QString();
        combo->clear();
        combo->addItems(items);
        // Filling an empty combo box can select its first item, so the index is set again even
        // when it was -1. Index 2 survives a list of three items but becomes -1 with two.
        combo->setCurrentIndex(chosen < items.size() ? chosen : -1);
        // Typed text comes back only when no item was chosen; otherwise the edit field shows the
        // new wording of the chosen item.
        if (combo->isEditable() && chosen < 0)
            combo->setEditText(typed);
        return;
    }
    if (auto* list = qobject_cast<QListWidget*>(component)) {
        const int chosen = list->currentRow();
        list->clear();
        list->addItems(items);
        if (chosen >= 0 && chosen < items.size())
            list->setCurrentRow(chosen);
        return;
    }
    // TRadioGroup is reached here through its declared "items" property.
    SetQtProperty(component, "items", items);
}

// The result tells SetText whether the object was a text edit and is already dealt with.
bool SetPlainText(QObject* component, const QString& text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(component)) {
        plain->setPlainText(text);
        return true;
    }
    if (auto* rich = qobject_cast<QTextEdit*>(component)) {
        rich->setPlainText(text);
        return true;
    }
    return false;
}

void SetText(QObject* component, const QString& text)
{
    if (SetPlainText(component, text))
        return;
    if (auto* combo = qobject_cast<QComboBox*>(component)) {
        // A fixed list can only select an existing item; findText gives -1 for an unknown text,
        // which leaves nothing chosen.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
        return;
    }
    SetQtProperty(component, "text", text);
}

// Any other property: the object's own Qt property of that name, by its kind.
void SetOtherProperty(QObject* component, const QString& property, const QString& value)
{
    const QMetaObject* meta = component->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty prop = meta->property(i);
        if (!prop.isWritable() || !Is(property, prop.name()))
            continue;
        switch (prop.metaType().id()) {
        case QMetaType::QString:
            prop.write(component, FormTextValue(value));
            break;
        case QMetaType::QStringList:
            prop.write(component, FormListValue(value));
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
            if (!prop.isEnumType())
                prop.write(component, FormIntegerValue(value));
            break;
        default:
            break;
        }
        // The first writable match ends the search, even when its type is one that takes no value.
        return;
    }
}

// Walks all descendants because findChild compares names case-sensitively. If two names differ
// only in case, the first in the list wins.
QObject* FindComponent(QWidget* window, const QString& name)
{
    const QList<QObject*> all = window->findChildren<QObject*>();
    for (QObject* child : all) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

} // namespace

void SetPropertyFromText(QObject* component, const QString& property, const QString& value)
{
    if (!component || property.isEmpty())
        return;
    if (Is(property, "Caption"))
        SetCaption(component, FormTextValue(value));
    else if (Is(property, "Hint"))
        SetQtProperty(component, "toolTip", FormTextValue(value));
    else if (Is(property, "Items"))
        SetItems(component, FormListValue(value));
    else if (Is(property, "Lines"))
        SetPlainText(component, FormListValue(value).join(QLatin1Char('\n')));
    else if (Is(property, "Text"))
        SetText(component, FormTextValue(value));
    else
        SetOtherProperty(component, property, value);
}

// The window must not be null. Class info is inherited, so a subclass without its own UnitName
// uses its base's; with none at all, the class name serves.
QString FormUnitName(const QWidget* window)
{
    const QMetaObject* meta = window->metaObject();
    const int info = meta->indexOfClassInfo("UnitName");
    if (info >= 0)
        return QString::fromLatin1(meta->classInfo(info).value());
    return QString::fromLatin1(meta->className());
}

bool TranslateForm(QWidget* window, const QString& fileName)
{
    if (!window)
        return true;
    const QString path = fileName.isEmpty() ? FormTranslationPath(FormUnitName(window))
                                            : GetExeFolder() + QStringLiteral("Language/") + fileName;
    // A conversion error stops the translation here; the lines before it stay applied.
    const QList<TFormAssignment> lines = ReadFormTranslation(path, window->objectName());
    for (const TFormAssignment& line : lines) {
        // An empty target means the window itself.
        QObject* target = line.target.isEmpty() ? window : FindComponent(window, line.target);
        if (target)
            SetPropertyFromText(target, line.property, line.value);
    }
    return true;
}
