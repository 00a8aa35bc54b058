#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace kxtest {

/// Runs a command to its end (30 s at most) with `environment` ("NAME=value") added to this process's;
/// true when it exited with 0. Its standard output goes to `output` when given.
inline bool runCommand(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
    const QStringList &environment = {})
{
    QProcess process;
    if (!environment.isEmpty()) {
        auto env = QProcessEnvironment::systemEnvironment();
        for (const auto &entry : environment)
            env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
    }
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok) // what it said explains the failure in the test's output
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), process.readAllStandardError().constData());
    return ok;
}

} // namespace kxtest
