/*
 * Turns pictures stored as rows of characters into Qt pixmaps and icons. The tree and tab lists
 * are built together on the first request and then kept, so later requests only index into them;
 * an index outside its list gives an empty icon. The close picture bypasses these lists and is
 * converted on each call.
 */
#include <QPainter>

#include <vector>

#include "debugger/ui/model/frame_ui.h"
#include "debugger/ui/qt/tree_pictures_qt.h"

namespace {

struct Lists {
    std::vector<QIcon> trees, tabs;
};

const Lists& lists()
{
    // The first call runs this, so it must come after the GUI application exists, as QPixmap needs
    // it. Load errors therefore appear once.
    static const Lists loaded = [] {
        Lists l;
        const PictureList trees =
            LoadPictureList(TreePictureTable(), TREE_PICTURE_WIDTH, TREE_PICTURE_HEIGHT, TREE_PICTURE_COUNT);
        const PictureList tabs = LoadPictureList(TabIconTable(), TAB_ICON_SIZE, TAB_ICON_SIZE, TAB_ICON_COUNT);
        for (const PictureList* list : {&trees, &tabs})
            for (const std::string& e : list->errors)
                Ui().ShowMessageBox(BoxIcon::Warning, "Error", e);
        // An incomplete list shows no pictures rather than the wrong ones.
        if (trees.complete)
            for (const NamedPicture* p : trees.pictures)
                l.trees.emplace_back(PicturePixmap(*p));
        if (tabs.complete)
            for (const NamedPicture* p : tabs.pictures)
                l.tabs.emplace_back(PicturePixmap(*p));
        return l;
    }();
    return loaded;
}

}  // namespace

QPixmap PicturePixmap(const NamedPicture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    int y = 0;
    for (const char* row : picture.rows) {
        // A null or short row leaves the rest of its line transparent.
        for (int x = 0; x < picture.width && row != nullptr && row[x] != '\0'; ++x)
            if (const auto rgb = PictureColour(row[x]))
                image.setPixel(x, y, 0xFF000000u | *rgb);
        if (++y >= picture.height)
            break;
    }
    return QPixmap::fromImage(image);
}

QIcon TreePictureIcon(int image)
{
    const std::vector<QIcon>& t = lists().trees;
    return image >= 0 && static_cast<size_t>(image) < t.size() ? t[static_cast<size_t>(image)] : QIcon();
}

QIcon TabPictureIcon(int tab)
{
    // The icon list holds VARSIcon, FILEIcon, FUNCIcon.
    static const int of_tab[3] = {1, 2, 0};
    const std::vector<QIcon>& t = lists().tabs;
    // An incomplete tab list was left empty, so the size test catches it before indexing.
    if (tab < 0 || tab > 2 || t.size() != 3)
        return {};
    return t[static_cast<size_t>(of_tab[tab])];
}

QIcon ClosePictureIcon() { return QIcon(PicturePixmap(ClosePicture())); }
