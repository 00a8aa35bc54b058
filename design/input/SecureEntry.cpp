/*
 * Gives the password line edit its echo mode, its input-method hints and an accessibility
 * interface that reports it as a password edit. The first SecureEntry constructed installs a
 * factory once per process. Qt then asks that factory for interfaces, and it wraps only
 * SecureEntry objects, so other widgets keep Qt's defaults. Every read through the interface
 * returns one bullet per character, whatever the echo mode. Edits made through it rebuild the
 * entry's real text with setText.
 */
#include "design/input/SecureEntry.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace kx::design {

namespace {

/// What assistive technology sees of a SecureEntry: an editable password field whose text reads as
/// bullets. Text can be typed or replaced through it, never read back.
class SecureEntryAccessible : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    // Only the EditableText role is set here; the password flag is added in state().
    explicit SecureEntryAccessible(SecureEntry *entry)
        : QAccessibleWidget(entry, QAccessible::EditableText)
    { }

    SecureEntry *entry() const { return static_cast<SecureEntry *>(widget()); }

    // Qt requests text and editable-text support through this cast. Returning this object for both
    // types sends those calls to the overrides below, and any other type goes to the widget
    // interface.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.passwordEdit = true;
        // Editable follows read-only, so assistive technology does not offer typing into a locked
        // field.
        s.editable = !entry()->isReadOnly();
        s.focusable = true;
        s.focused = entry()->hasFocus();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        // The value is always the bullet string, so the characters stay unread even while
        // setMasked(false) shows them on screen.
        if (t == QAccessible::Value)
            return masked();
        // With no accessible name set, the name is reported empty rather than whatever the base
        // class would derive.
        if (t == QAccessible::Name && entry()->accessibleName().isEmpty())
            return QString();
        return QAccessibleWidget::text(t);
    }

    // Text: every character reads as a bullet.
    QString text(int start, int end) const override { return masked().mid(start, end - start); }
    // The real length, which matches the bullet string, so offsets given by assistive technology
    // line up with the entry's text.
    int characterCount() const override { return int(entry()->text().size()); }
    int cursorPosition() const override { return entry()->cursorPosition(); }
    void setCursorPosition(int position) override { entry()->setCursorPosition(position); }
    // With no selection, selectionStart is -1 and the end is reported as -1 too. Otherwise the end
    // is start plus the selected length: start 2 with 3 characters selected gives end 5. There is
    // at most one selection, so the index is ignored.
    void selection(int, int *start, int *end) const override
    {
        *start = entry()->selectionStart();
        *end = *start < 0 ? -1 : *start + int(entry()->selectedText().size());
    }
    int selectionCount() const override { return entry()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { entry()->deselect(); }
    // QLineEdit takes a start and a length, so the end offset becomes a length: start 1 and end 4
    // select 3 characters.
    void setSelection(int, int start, int end) override { entry()->setSelection(start, end - start); }
    // No character geometry or hit testing is offered: an empty rect, and -1 for any point.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override { }
    // No attributes: a single empty run covering the whole text.
    QString attributes(int, int *start, int *end) const override
    {
        *start = 0;
        *end = characterCount();
        return QString();
    }

    // Editable text.
    void deleteText(int start, int end) override
    {
        // Each edit rebuilds the whole text and sets it, so the entry reacts as it does to any
        // setText, including emitting textChanged.
        QString t = entry()->text();
        t.remove(start, end - start);
        entry()->setText(t);
    }
    void insertText(int offset, const QString &text) override
    {
        QString t = entry()->text();
        t.insert(offset, text);
        entry()->setText(t);
    }
    void replaceText(int start, int end, const QString &text) override
    {
        QString t = entry()->text();
        t.replace(start, end - start, text);
        entry()->setText(t);
    }

private:
    // The real text contributes only its length, never its content.
    QString masked() const { return QString(entry()->text().size(), QChar(0x2022)); }
};

// Returning null for anything that is not a SecureEntry leaves that object to other factories and
// the defaults.
QAccessibleInterface *secureEntryFactory(const QString &, QObject *object)
{
    if (auto *entry = qobject_cast<SecureEntry *>(object))
        return new SecureEntryAccessible(entry);
    return nullptr;
}

} // namespace

SecureEntry::SecureEntry(QWidget *parent)
    : QLineEdit(parent)
{
    // A function-local static runs the installation only on the first construction, so later
    // entries never install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(secureEntryFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setMasked(true);
}

void SecureEntry::setMasked(bool masked)
{
    // isMasked treats any mode other than Normal as masked, and only Password or Normal is ever
    // set here.
    setEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    // The password stays out of input-method history and suggestions either way.
    setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

} // namespace kx::design
