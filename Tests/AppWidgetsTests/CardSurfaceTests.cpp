// The card surface keeps its padding however it is made and placed.
#include <AppWidgets/Kit/CardSurface.hpp>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleFactory>
#include <gtest/gtest.h>
#include <memory>

namespace orvella::card_surface_tests {
namespace {

TEST(CardSurface, KeepsItsPaddingWhenPolishedReparentedOrRestyled) {
    const QMargins padding(CardSurface::padding, CardSurface::padding, CardSurface::padding,
                           CardSurface::padding);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Made inside its parent while still at a child's small default size, as screens build their cards.
    auto* card = new CardSurface(&window);
    layout->addWidget(card);
    window.resize(300, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(card->contentsMargins(), padding);

    QWidget other;
    card->setParent(&other);
    EXPECT_EQ(card->contentsMargins(), padding);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    card->setStyle(style.get());
    EXPECT_EQ(card->contentsMargins(), padding);
    card->setParent(nullptr);
    delete card;

    // A card that moves its padding into its layout keeps the margins it chose.
    auto* padded = new CardSurface(&window);
    padded->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(padded);
    QApplication::processEvents();
    EXPECT_EQ(padded->contentsMargins(), QMargins());
}

} // namespace
} // namespace orvella::card_surface_tests
