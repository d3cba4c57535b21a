// Build step: turns the help sources (Markdown) into the PDF documents the help button opens.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv) {
    // Set before the application is made, so this build step needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: vk-helpgen SOURCE.md OUTPUT.pdf\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "vk-helpgen: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument doc;
    // The file is taken as UTF-8 Markdown; Text mode has already turned CRLF into newlines.
    doc.setMarkdown(QString::fromUtf8(source.readAll()));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);

    QPdfWriter pdf(QString::fromLocal8Bit(argv[2]));
    // The PDF title is the first line of the document's plain text, which is the top heading when
    // the file starts with one.
    pdf.setTitle(doc.toPlainText().section(QLatin1Char('\n'), 0, 0));
    pdf.setCreator(QStringLiteral("Vorakeep"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    // print lays the document out over as many A4 pages as it needs, inside the 20 mm margins.
    doc.print(&pdf);
    return 0;
}
