/*
 * Lets a boolean flag push a screen onto the enclosing navigation stack and pop it off again. Each
 * call takes a fresh id and stores the content builder with its first-built screen in a registry
 * on the view. That registry tells the view's NavigationDestinations how to turn the id's value
 * into the screen. When the flag changes, the value is added to or removed from the path. A
 * listener on the path, attached once a stack is found, sets the flag back to false when the value
 * leaves the path some other way.
 */
#include "design/layout/Destination.h"

#include "design/layout/NavigationDestinations.h"
#include "design/layout/NavigationPath.h"
#include "design/layout/NavigationStack.h"
#include "design/shape/LazyView.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace kx::design {

namespace {

// Ids start at 1 and only grow, so no registered destination carries the default id 0.
quint64 nextDestinationId()
{
    static quint64 next = 0;
    return ++next;
}

// The flag-driven destinations registered on one view, by id.
class FlagDestinations : public QObject {
public:
    explicit FlagDestinations(QWidget *view)
        : QObject(view)
    {
        NavigationDestinations::of(view)->add<FlagDestination>(
            [this](const FlagDestination &key) -> QWidget * { return screen(key.id); });
    }

    ~FlagDestinations() override
    {
        // A screen that no stack holds is this registry's own: it goes with the view.
        for (const Entry &entry : std::as_const(entries)) {
            if (entry.ready && !entry.ready->parent())
                delete entry.ready.data();
        }
    }

    static FlagDestinations *of(QWidget *view)
    {
        if (auto *existing = view->findChild<FlagDestinations *>(QString(), Qt::FindDirectChildrenOnly))
            return existing;
        return new FlagDestinations(view);
    }

    struct Entry {
        std::function<QWidget *()> make;
        QPointer<QWidget> ready;
    };
    QHash<quint64, Entry> entries;

private:
    QWidget *screen(quint64 id)
    {
        auto it = entries.find(id);
        if (it == entries.end())
            return nullptr;
        // Built once; built again only when a stack has since deleted the ready screen.
        if (!it->ready)
            it->ready = it->make();
        QPointer<QWidget> ready = it->ready;
        return new LazyView([ready]() -> QWidget * { return ready.data(); });
    }
};

NavigationPath *pathOf(QWidget *view)
{
    NavigationStack *stack = NavigationStack::enclosing(view);
    return stack ? stack->path() : nullptr;
}

} // namespace

QWidget *destination(QWidget *view, PresentedFlag *isPresented, const std::function<QWidget *()> &content)
{
    if (!view || !isPresented)
        return view;
    auto *registry = FlagDestinations::of(view);
    const FlagDestination key { nextDestinationId() };
    // content() runs here, so the screen exists before any push, and make is kept to rebuild it
    // later.
    registry->entries.insert(key.id, { content, content() });
    const QVariant value = QVariant::fromValue(key);

    auto present = [view, value](bool shown) {
        NavigationPath *path = pathOf(view);
        if (!path)
            return;
        // Hiding removes this value and everything pushed after it. For example, with the value at
        // index 2 of four entries, removeLast(2) leaves the first two.
        const qsizetype at = path->values().indexOf(value);
        if (shown && at < 0)
            path->append(value);
        else if (!shown && at >= 0)
            path->removeLast(path->count() - at);
    };
    QObject::connect(isPresented, &PresentedFlag::valueChanged, view, present);

    // Write the flag back when the stack pops the destination by itself.
    auto *watcher = new QObject(view);
    auto follow = [view, value, flag = QPointer<PresentedFlag>(isPresented), watcher]() {
        NavigationPath *path = pathOf(view);
        if (!path)
            return;
        // The path is looked up again on each flag change because the view may not be inside a
        // stack yet. The property makes sure the path's changed signal is connected only once.
        if (!watcher->property("connected").toBool()) {
            QObject::connect(path, &NavigationPath::changed, watcher, [path, value, flag] {
                if (flag && flag->value() && !path->values().contains(value))
                    flag->setValue(false);
            });
            watcher->setProperty("connected", true);
        }
    };
    QObject::connect(isPresented, &PresentedFlag::valueChanged, watcher, follow);
    if (isPresented->value()) {
        follow();
        present(true);
    }
    return view;
}

} // namespace kx::design
