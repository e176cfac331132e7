#pragma once
// The icon glyphs of the widget library and the font files they come from.
// Each glyph is one character in UTF-8: the U+F0xx ones are characters of the
// icon font, the U+E9xx ones of the product's UI font. Widgets draw them as
// text in the matching font.
#include <array>

namespace Norvane::JuceNorvaneLib {

// Font files of the "fonts/" resource folder.
inline constexpr const char* kIconFontFile = "fontawesome-webfont.ttf";
inline constexpr const char* kTextFontFile = "RobotoCondensed-Regular.ttf";
inline constexpr const char* kUiFontFile = "Norvane.ttf";

// Icon font
inline constexpr const char* kGlyphCheckCircle = "\xEF\x81\x98"; // U+F058 check mark in a disc
inline constexpr const char* kGlyphCheck = "\xEF\x80\x8C"; // U+F00C check mark
inline constexpr const char* kGlyphCircleOutline = "\xEF\x84\x8C"; // U+F10C ring
inline constexpr const char* kGlyphCrossCircle = "\xEF\x81\x97"; // U+F057 cross in a disc
inline constexpr const char* kGlyphArrowCircleUp = "\xEF\x82\xAA"; // U+F0AA up arrow in a disc
inline constexpr const char* kGlyphArrowCircleDown = "\xEF\x82\xAB"; // U+F0AB down arrow in a disc
inline constexpr const char* kGlyphDownload = "\xEF\x80\x99"; // U+F019 arrow down into a tray
inline constexpr const char* kGlyphFolderOpen = "\xEF\x81\xBC"; // U+F07C open folder
inline constexpr const char* kGlyphWarning = "\xEF\x81\xB1"; // U+F071 exclamation mark in a triangle
inline constexpr const char* kGlyphRefresh = "\xEF\x80\xA1"; // U+F021 two circling arrows
inline constexpr const char* kGlyphLock = "\xEF\x80\xA3"; // U+F023 padlock
inline constexpr const char* kGlyphCart = "\xEF\x81\xBA"; // U+F07A shopping cart
inline constexpr const char* kGlyphPlay = "\xEF\x81\x8B"; // U+F04B play triangle
inline constexpr const char* kGlyphPause = "\xEF\x81\x8C"; // U+F04C pause bars
inline constexpr const char* kGlyphRepeat = "\xEF\x80\x9E"; // U+F01E clockwise arrow
inline constexpr const char* kGlyphStop = "\xEF\x81\x8D"; // U+F04D stop square
inline constexpr const char* kGlyphCross = "\xEF\x80\x8D"; // U+F00D cross
inline constexpr const char* kGlyphHome = "\xEF\x80\x95"; // U+F015 house
inline constexpr const char* kGlyphCogs = "\xEF\x82\x85"; // U+F085 two gears
inline constexpr const char* kGlyphCog = "\xEF\x80\x93"; // U+F013 gear
inline constexpr const char* kGlyphSquareOutline = "\xEF\x82\x96"; // U+F096 empty box
inline constexpr const char* kGlyphCheckSquare = "\xEF\x81\x86"; // U+F046 ticked box
inline constexpr const char* kGlyphChevronLeft = "\xEF\x81\x93"; // U+F053 chevron left
inline constexpr const char* kGlyphChevronRight = "\xEF\x81\x94"; // U+F054 chevron right
inline constexpr const char* kGlyphChevronUp = "\xEF\x81\xB7"; // U+F077 chevron up
inline constexpr const char* kGlyphChevronDown = "\xEF\x81\xB8"; // U+F078 chevron down
inline constexpr const char* kGlyphChevronCircleLeft = "\xEF\x84\xB7"; // U+F137 chevron left in a disc
inline constexpr const char* kGlyphChevronCircleRight = "\xEF\x84\xB8"; // U+F138 chevron right in a disc
inline constexpr const char* kGlyphChevronCircleUp = "\xEF\x84\xB9"; // U+F139 chevron up in a disc
inline constexpr const char* kGlyphChevronCircleDown = "\xEF\x84\xBA"; // U+F13A chevron down in a disc
inline constexpr const char* kGlyphPlus = "\xEF\x81\xA7"; // U+F067 plus
inline constexpr const char* kGlyphMinus = "\xEF\x81\xA8"; // U+F068 minus
inline constexpr const char* kGlyphPlusCircle = "\xEF\x81\x95"; // U+F055 plus in a disc
inline constexpr const char* kGlyphMinusCircle = "\xEF\x81\x96"; // U+F056 minus in a disc
inline constexpr const char* kGlyphUser = "\xEF\x80\x87"; // U+F007 person
inline constexpr const char* kGlyphGlobe = "\xEF\x82\xAC"; // U+F0AC globe
inline constexpr const char* kGlyphInfoCircle = "\xEF\x81\x9A"; // U+F05A information mark in a disc
inline constexpr const char* kGlyphSearch = "\xEF\x80\x82"; // U+F002 magnifier
inline constexpr const char* kGlyphFilter = "\xEF\x82\xB0"; // U+F0B0 funnel
inline constexpr const char* kGlyphEdit = "\xEF\x81\x84"; // U+F044 pencil over a box
inline constexpr const char* kGlyphArrowCircleRight = "\xEF\x86\x8E"; // U+F18E right arrow in a ring
inline constexpr const char* kGlyphSpinner = "\xEF\x84\x90"; // U+F110 ring of dots

// UI font
inline constexpr const char* kGlyphSortAscending = "\xEE\xA4\x86"; // U+E906 ascending sort
inline constexpr const char* kGlyphSortDescending = "\xEE\xA4\x93"; // U+E913 descending sort
inline constexpr const char* kGlyphPencil = "\xEE\xA4\x87"; // U+E907 pencil (edit)
inline constexpr const char* kGlyphClose = "\xEE\xA4\x85"; // U+E905 close cross (delete)
inline constexpr const char* kGlyphFavouriteHalf = "\xEE\xA5\xAF"; // U+E96F half-filled heart
inline constexpr const char* kGlyphFavourite = "\xEE\xA5\xA1"; // U+E961 heart (favourite)
inline constexpr const char* kGlyphFavouriteOutline = "\xEE\xA5\xB0"; // U+E970 heart outline (not a favourite)
inline constexpr const char* kGlyphFeatured = "\xEE\xA4\x80"; // U+E900 star (featured, factory)
inline constexpr const char* kGlyphInformation = "\xEE\xA4\x8E"; // U+E90E information mark

// All of them, in this order.
inline constexpr std::array<const char*, 51> kIconGlyphs = {
    kGlyphCheckCircle,
    kGlyphCheck,
    kGlyphCircleOutline,
    kGlyphCrossCircle,
    kGlyphArrowCircleUp,
    kGlyphArrowCircleDown,
    kGlyphDownload,
    kGlyphFolderOpen,
    kGlyphWarning,
    kGlyphRefresh,
    kGlyphLock,
    kGlyphCart,
    kGlyphPlay,
    kGlyphPause,
    kGlyphRepeat,
    kGlyphStop,
    kGlyphCross,
    kGlyphHome,
    kGlyphCogs,
    kGlyphCog,
    kGlyphSquareOutline,
    kGlyphCheckSquare,
    kGlyphChevronLeft,
    kGlyphChevronRight,
    kGlyphChevronUp,
    kGlyphChevronDown,
    kGlyphChevronCircleLeft,
    kGlyphChevronCircleRight,
    kGlyphChevronCircleUp,
    kGlyphChevronCircleDown,
    kGlyphPlus,
    kGlyphMinus,
    kGlyphPlusCircle,
    kGlyphMinusCircle,
    kGlyphUser,
    kGlyphGlobe,
    kGlyphInfoCircle,
    kGlyphSearch,
    kGlyphFilter,
    kGlyphEdit,
    kGlyphArrowCircleRight,
    kGlyphSpinner,
    kGlyphSortAscending,
    kGlyphSortDescending,
    kGlyphPencil,
    kGlyphClose,
    kGlyphFavouriteHalf,
    kGlyphFavourite,
    kGlyphFavouriteOutline,
    kGlyphFeatured,
    kGlyphInformation,
};

} // namespace Norvane::JuceNorvaneLib
