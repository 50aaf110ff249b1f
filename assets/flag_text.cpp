// The scroller's text ("DemoTXT.txt"): lines of exactly 20 characters, without line ends, laid
// out here from the words below: centred headings (in lower case, so that the scroller sets
// them in the second glyph set), rules of hyphens and word-wrapped paragraphs in capitals.
// Behind the last line come five lines of 00h bytes and one final blank.
#include <cctype>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset.h"

namespace assets::flag {
namespace {

// Lines are stored without separators, so this width is the only thing that marks where one ends.
// Every line must come out at exactly this many characters, or all the text after it shifts
// sideways.
constexpr std::size_t kLineLength = 20;
// Fixed line count of the finished text, not the number of lines the words need: shorter layouts
// are filled up with blanks. The words themselves quote this number under "numbers", so change
// both together.
constexpr std::size_t kTextLines = 346;
// Five lines of 20 zero bytes. With the text and the final blank the entry is 346 * 20 + 100 + 1 =
// 7021 bytes long.
constexpr std::size_t kTrailingZeros = 100;

// "# " starts a heading, "= " a centred line, "-" alone is a rule, an empty line is an empty
// line; every other run of lines is one paragraph.
constexpr std::string_view kWords = R"(



# zorven
= A SHOW IN NINE PARTS
-

WELCOME TO ZORVEN, A DEMO OF NINE PARTS THAT RUN ONE AFTER THE OTHER FROM A SINGLE FILE. SIT BACK AND READ ON WHILE THE FLAG WAVES: THIS TEXT HAS A LOT TO TELL.

# the loader
-

THE FIRST FEW KILOBYTES OF THE FILE ARE A TINY LOADER. IT CHECKS THE MACHINE, READS THE DIRECTORY AT THE END OF THE FILE AND STARTS EVERY PART IN TURN. WHEN A PART ENDS, THE LOADER TAKES OVER AGAIN, CLEARS THE KEYS AND GOES ON WITH THE NEXT ONE.

# the intro
-

THE SHOW OPENS WITH A FLASH OF WHITE. THEN A LOGO SPINS AND ZOOMS OVER A PLASMA TILE THAT TURNS UNDER IT, BEFORE TWO MORE PICTURES FADE IN AND OUT.

# the tunnel
-

THE TUNNEL IS DRAWN FROM TWO LOOKUP PICTURES: ONE HOLDS THE ANGLE OF EVERY PIXEL, THE OTHER ITS DEPTH. ADD AN OFFSET TO BOTH, READ THE BRICK TEXTURE THERE, AND THE WALLS RUSH PAST. NO DIVISION, NO SINE, JUST TWO TABLES AND AN ADDITION PER PIXEL.

AFTER THE FLIGHT A CHROME FACE BUILDS UP TRIANGLE BY TRIANGLE OVER A MOVING PLASMA, AND FALLS APART AGAIN.

# objects
-

A TORUS OF GOURAUD SHADED TRIANGLES TURNS IN THE LIGHT. EVERY FACE IS SORTED BACK TO FRONT, EVERY CORNER GETS ITS OWN SHADE, AND THE RASTERISER SMOOTHS THE REST.

THE SECOND OBJECT COMES IN THREE COATS: SEE-THROUGH, SOLID, AND WITH TRAILS THAT FADE BEHIND IT.

# overblend
-

TWO COPIES OF ONE PICTURE IN SIXTEEN COLOURS ORBIT EACH OTHER. THEIR COLOURS ARE ADDED, AND A PALETTE OF GRADIENTS TURNS THE SUMS INTO LIGHT.

# the landscape
-

A SHORT FLIGHT LOW OVER AN ISLAND. THE GROUND IS A GRID OF SIX HUNDRED POINTS, LAID OUT ONCE IN PERSPECTIVE. EACH FRAME LIFTS EVERY POINT BY THE HEIGHT MAP UNDER IT AND COLOURS IT FROM THE COLOUR MAP. THE CAMERA PATH WAS FLOWN ONCE AND RECORDED, FRAME BY FRAME. AT THE END THE SCREEN STRETCHES DOWN UNTIL EVERY LINE IS THIRTY ONE LINES HIGH.

# the fire
-

A PICTURE ZOOMS IN, ROW BY ROW, AND THEN BURNS: EACH PIXEL TAKES THE AVERAGE OF ITS NEIGHBOURS BELOW IT, AND THE FLAMES CLIMB UP THE SCREEN.

# the members
-

SEVEN MEMBERS, SEVEN LOGOS ON A MESH THAT MORPHS THROUGH ITS KEY FRAMES: WAVES, TWISTS, BENDS AND STRETCHES DOWN THE SCREEN. THE TEXT BELOW IS ENGRAVED INTO THE METAL: NINE PASSES OF LIGHT AND SHADE FOR THE TITLES, FIVE FOR THE DETAILS.

= KRANOX - CODE
= VELDRA - GRAPHICS
= TUMBLIX - CODE
= OKKARI - MUSIC
= ZEPHRON - GRAPHICS
= MIRKWELD - TOOLS
= QUASTRO - ORGANISING

# this flag
-

WHAT YOU SEE NOW IS A FLAG OF 950 TRIANGLES. EVERY ROW SWINGS SIDEWAYS ON ONE SINE WAVE, EVERY COLUMN RISES AND FALLS ON ANOTHER, AND THE SAME TWO WAVES SET THE LIGHT, SO THE FOLDS SHINE AS THEY TRAVEL.

THESE LETTERS ARE NOT DRAWN OVER THE FLAG: THEIR COLOUR NUMBERS ARE ADDED TO THE CLOTH UNDER THEM, SO THEY SHOW THROUGH IT.

# tricks
-

WAIT FOR THE RETRACE. KEEP YOUR TABLES SMALL AND YOUR LOOPS SHORT. LET THE PALETTE DO THE WORK. SIXTEEN BITS ARE MORE THAN ENOUGH IF YOU KNOW WHERE THE POINT IS. AND NEVER TRUST A SORT THAT WAS NOT TESTED ON A REAL MACHINE.

# the machine
-

ZORVEN WANTS A 386 WITH A MATHS COPROCESSOR, DOS 5 OR LATER AND A VGA CARD IN ITS 320 BY 200 MODE WITH 256 COLOURS. NO SOUND CARD, NO EXPANDED MEMORY, NO SETUP SCREEN. THE FASTER THE MACHINE, THE SMOOTHER THE SHOW.

# numbers
-

= 9 PARTS
= 30 DATA FILES
= 41 DIRECTORY ENTRIES
= 285 FLIGHT FRAMES
= 2482 MEMBER FRAMES
= 950 FLAG TRIANGLES
= 346 LINES OF TEXT
= 256 COLOURS
= 0 SOUND CARDS

# the palette
-

EVERY PART BUILDS ITS OWN PALETTE, AND MOST OF THEM COUNT ON IT: THE FLAG KEEPS A RED RAMP, A GREY RAMP AND A BLUE ONE, THE ISLAND A RAMP FROM DEEP WATER OVER GRASS AND ROCK UP TO SNOW. A COLOUR NUMBER IS A HEIGHT, A SHADE OR A SUM, AND THE PALETTE MAKES A PICTURE OF IT.

# how it was made
-

THE PICTURES, THE OBJECTS, THE FONTS, THE KEY FRAMES AND THE CAMERA PATH ARE ALL MADE BY SMALL PROGRAMS OF OUR OWN: NOISE FOR THE CLOUDS AND THE HILLS, A BEVEL FOR THE LOGOS, A HAND DRAWN FONT FOR THE MEMBER PAGES. THE SAME BYTES COME OUT EVERY TIME.

# the crew
-

KRANOX WROTE THE LOADER AND THE TUNNEL. VELDRA DREW THE LOGOS AND SPENT A WEEK ON ONE PALETTE. TUMBLIX MADE THE OBJECTS TURN. OKKARI HUMMED THE MUSIC WE DID NOT HAVE ROOM FOR. ZEPHRON PAINTED THE ISLAND. MIRKWELD BUILT THE TOOLS AND QUASTRO KEPT US ALL FED AND ON TIME.

# greetings
-

= GREETINGS FLY OUT TO
= THE CREWS WE MET
= AND THE ONES WE DID
= NOT MEET YET:

= POLYGON PILOTS
= THE RASTER FARMERS
= NULL VECTOR
= COPPER KITTENS
= BLUE SCREEN BAND
= THE PALETTE THIEVES
= MODE THIRTEEN
= SECTOR ZERO
= THE LOOKUP KIDS
= FRAME RATE FIVE

= AND TO EVERYONE WHO
= EVER STAYED UP ALL
= NIGHT FOR ONE MORE
= FRAME PER SECOND.

# the end
-

THANK YOU FOR WATCHING. PRESS ANY KEY TO LEAVE THE FLAG, OR WAIT UNTIL THE LAST LINE HAS SCROLLED AWAY.

= ZORVEN CREW
-
)";

// Fills a line with blanks on the right up to the full width. A longer line throws, because resize
// would otherwise cut its end off silently. An empty string gives a whole blank line.
std::string Pad(std::string line) {
    if (line.size() > kLineLength) throw std::logic_error("scroller line too long: " + line);
    line.resize(kLineLength, ' ');
    return line;
}

// Expects at most 20 characters, since the subtraction is unsigned. When the spare blanks are odd
// in number, the extra one goes to the right: "9 PARTS" has 7 characters, so 13 / 2 = 6 blanks
// stand before it and Pad adds 7 behind.
std::string Centre(std::string_view text) {
    const std::size_t left = (kLineLength - text.size()) / 2;
    return Pad(std::string(left, ' ') + std::string(text));
}

// Greedy word wrap: each word joins the current line if it still fits, otherwise that line is
// padded and appended to out. Words are never split, so one of more than 20 characters ends up
// alone on a line and makes Pad throw.
void Wrap(const std::string& paragraph, std::vector<std::string>& out) {
    std::string line;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        while (i < paragraph.size() && paragraph[i] == ' ') ++i;
        std::size_t j = paragraph.find(' ', i);
        if (j == std::string::npos) j = paragraph.size();
        // Only blanks were left, so there is no further word. Going on would append an empty one.
        if (j == i) break;
        const std::string word = paragraph.substr(i, j - i);
        // The 1 is the blank between the words. "WELCOME TO ZORVEN," takes 18 characters and "A"
        // brings it to 18 + 1 + 1 = 20, which still fits; "DEMO" would make 25 and starts the next
        // line.
        if (!line.empty() && line.size() + 1 + word.size() > kLineLength) {
            out.push_back(Pad(line));
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        i = j;
    }
    if (!line.empty()) out.push_back(Pad(line));
}

// Reads kWords row by row. Headings, centred lines, rules and empty rows give one output line
// each, while paragraph rows are collected until another kind of row ends them.
std::vector<std::string> Layout() {
    std::vector<std::string> lines;
    std::string paragraph;
    // Wraps the collected paragraph, if there is one, and empties it. Each branch that appends a
    // line of its own calls this first, or the paragraph would land behind the line that follows
    // it.
    auto flush = [&] {
        if (!paragraph.empty()) Wrap(paragraph, lines);
        paragraph.clear();
    };
    std::size_t start = 1;  // past the raw string's first line end
    // With <= the empty row behind the last line end is read too, which adds one blank line at the
    // end. A start equal to the size is still valid for find and substr.
    while (start <= kWords.size()) {
        std::size_t end = kWords.find('\n', start);
        if (end == std::string_view::npos) end = kWords.size();
        const std::string_view row = kWords.substr(start, end - start);
        start = end + 1;
        // An empty row does two things: it ends the paragraph before it and shows up as a blank
        // line itself.
        if (row.empty()) {
            flush();
            lines.push_back(Pad(""));
        } else if (row.substr(0, 2) == "# ") {
            flush();
            lines.push_back(Centre(row.substr(2)));
        } else if (row.substr(0, 2) == "= ") {
            flush();
            lines.push_back(Centre(row.substr(2)));
        } else if (row == "-") {
            flush();
            lines.push_back(Centre("----------------"));
        } else {
            // Line breaks inside a paragraph turn into single blanks, so its rows can be of any
            // length in the source.
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += row;
        }
    }
    // Picks up a paragraph that runs to the very end of the words with no line end behind it.
    flush();
    return lines;
}

// Lays the words out, fills them up to the fixed line count, then writes the characters as one
// unbroken run of bytes.
Bytes MakeScrollText() {
    std::vector<std::string> lines = Layout();
    // Must come before the resize below, which would drop the surplus lines without a word.
    if (lines.size() > kTextLines) throw std::logic_error("scroller text is longer than its lines");
    // Blank lines after the words fill the text to its length, so that the last words have
    // left the window before the scroller ends.
    lines.resize(kTextLines, Pad(""));
    Bytes out;
    for (const std::string& line : lines)
        for (char c : line) {
            // Accepts the codes from the blank up to 'z', the last lower-case letter. Where char
            // is signed, bytes from 80h up are negative and fail the first test; where it is
            // unsigned, they fail the second.
            if (c < 0x20 || c > 0x7A)
                throw std::logic_error(std::string("scroller text has no glyph for ") + c);
            out.push_back(static_cast<std::uint8_t>(c));
        }
    out.insert(out.end(), kTrailingZeros, 0x00);
    out.push_back(' ');
    return out;
}

}  // namespace
}  // namespace assets::flag

// Only the function's address is handed over here; the layout and its checks run when the function
// is called.
ZORVEN_ASSET("DEMOTXT.TXT", assets::flag::MakeScrollText);
