// Writes its second argument into the file named by its first through the
// export's file, as the export does; prints the failure and exits with 1.
// The export tests run it as an unprivileged user, since root may write to
// any folder.
#include "export/exporterror.h"
#include "export/exportfile.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return 2;
    try {
        ExportFile file(arguments.at(1));
        const QByteArray content = arguments.at(2).toUtf8();
        if (file.device().write(content) != content.size())
            return 1;
        file.commit();
    } catch (const ExportError &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
