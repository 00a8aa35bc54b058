#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace kx::design {

/// Makes the web engine's views. The engine and every view of it live in a module of their own
/// (libkeldrix-web.so), loaded the first time a view is made: the engine's libraries take tens of
/// megabytes and start their own threads and processes, which a run that shows no page never pays
/// for. The module stays loaded for the rest of the run.
class WebViewFactory {
public:
    /// The module's entry point: returns the factory, or null when the module refuses to run
    /// (said on the log). Called once, on the GUI thread, after the application object exists.
    using Entry = WebViewFactory *(*)();
    /// The entry's name carries the version of this interface: a module built for another
    /// layout of it has no entry of this name and is refused, never called through the wrong one.
    /// A change of the interface changes the number.
    static constexpr const char *entryName = "keldrix_web_view_factory_v2";
    static constexpr const char *moduleName = "libkeldrix-web.so";

    virtual ~WebViewFactory() = default;

    /// A sealed page of `document`, loaded from `base`; after each finished load `heightChanged` gets
    /// the document's height and `textRead` the page's text as the engine reads it (its own process
    /// parses and lays out the document), both on the GUI thread.
    virtual QWidget *contentView(const QString &document, const QUrl &base, std::function<void(double)> heightChanged,
        std::function<void(const QString &)> textRead, QWidget *parent)
        = 0;
    /// A page that loads `location`, or nothing when there is none.
    virtual QWidget *locationView(const std::optional<QUrl> &location, QWidget *parent) = 0;
    /// Zooms a view this factory made.
    virtual void setZoomFactor(QWidget *view, double factor) = 0;

    /// The factory of the module, loaded on the first call after the OpenGL context its pages share
    /// with the window is made; null when that context cannot be made (no GLX, indirect GLX, a
    /// broken driver: a view of the engine would turn the window's frames over to OpenGL, which
    /// then fail), or the module cannot be loaded or refuses to run, which is said once on the log.
    static WebViewFactory *engine();
    /// The factory of the module at `path`, loaded and kept for the rest of the run; null, said on
    /// the log, when it does not load or has no entry of this interface's version.
    static WebViewFactory *load(const QString &path);
    /// Where the module is looked for, in order: the installed layout beside the program
    /// (<program dir>/../lib/keldrix), then, for a program inside the build tree it was built
    /// in, that tree's module.
    static QStringList candidateLocations(const QString &executableDir);
};

} // namespace kx::design
