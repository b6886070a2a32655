#pragma once
// Window translation applied to widgets. A translation file names properties as the designer of
// the original windows did (Caption, Hint, Items, Lines, Text); they map onto Qt as follows:
//   Caption: a window's or dock's windowTitle, a group box's or menu's title, the tab text of a
//            tab page, an item's text in a tool box, otherwise the text (buttons, labels,
//            actions, check boxes);
//   Hint:    toolTip;
//   Items:   the items of a combo box or list widget, or a radio group's `items`;
//   Lines:   the plain text of a text edit, one item per line;
//   Text:    the text of a line edit or the edit text of a combo box, the plain text of a text
//            edit.
// Any other name is looked up, ignoring case, among the object's Qt properties: text and string
// list properties take the value, integer properties its decimal number (anything else raises
// QbError); other kinds (booleans, enumerations, numbers with a fraction) are left alone.
// Components are the window's descendants (widgets and actions) found by objectName, ignoring
// case. A window class names its translation file with Q_CLASSINFO("UnitName", "uMain").

#include <QString>

class QObject;
class QWidget;

// Applies the window's translation file (Language/<unit name>.lng, or fileName when given).
// A missing file changes nothing. Returns true.
bool TranslateForm(QWidget* window, const QString& fileName = QString());
// Sets one property of a widget or action from its text form.
void SetPropertyFromText(QObject* component, const QString& property, const QString& value);
// The unit name that names the window's translation file.
QString FormUnitName(const QWidget* window);
