"""The condensed text font of the interface: a monoline sans drawn on centre
lines. Units per em 1000; baseline 0, x-height 520, caps 700, ascenders 740,
descenders -200. ASCII, Latin-1 and the punctuation the skins use."""
from drawing import Drawing
from geometry import arc, cubic

PEN = 80
H = PEN / 2          # half pen: centre lines of flat strokes sit H inside the outline
XH, CAP, ASC, DESC = 520, 700, 740, -200
O = 10               # overshoot of round shapes

# Centre lines of horizontal strokes.
BASE = H
XTOP = XH - H
CTOP = CAP - H
# Round bowls of the lower case.
BOWL_CY = (XH) / 2
BOWL_RY = (XTOP - BASE) / 2 + O


def d(advance):
    return Drawing(advance)


# ---------------------------------------------------------------------------
# Lower case

def lower():
    g = {}
    L = 90           # left stem
    R = 370          # right stem
    cx = (L + R) / 2
    rx = (R - L) / 2
    ring = lambda dr: dr.ring(cx, BOWL_CY, rx, BOWL_RY)
    arch = lambda x0, x1: arc((x0 + x1) / 2, 340, (x1 - x0) / 2, 150, 180, 0)

    g['a'] = ring(d(460)).line((R, 0), (R, XH))
    g['b'] = ring(d(460)).line((L, 0), (L, ASC))
    g['c'] = d(430).path(arc(cx, BOWL_CY, rx, BOWL_RY, 42, 318))
    g['d'] = ring(d(460)).line((R, 0), (R, ASC))
    g['e'] = d(460).path([(L, BOWL_CY), (R, BOWL_CY)] + arc(cx, BOWL_CY, rx, BOWL_RY, 0, 320))
    g['f'] = d(320).path([(150, 0)] + arc(250, 610, 100, 90, 180, 40)).line((50, XTOP), (280, XTOP))
    g['g'] = ring(d(460)).path([(R, XH), (R, -70)] + arc(cx, -70, rx, 90, 0, -165))
    g['h'] = d(460).line((L, 0), (L, ASC)).path([(L, 330)] + arch(L, R) + [(R, 0)])
    g['i'] = d(240).line((120, 0), (120, XH)).dot(120, 660, 50)
    g['j'] = d(260).path([(170, XH), (170, -60)] + arc(80, -60, 90, 100, 0, -150)).dot(170, 660, 50)
    g['k'] = d(430).line((L, 0), (L, ASC)).line((370, XH), (L + 10, 200)).line((190, 300), (390, 0))
    g['l'] = d(240).line((120, 0), (120, ASC))
    g['m'] = (d(660).line((L, 0), (L, XH)).path([(L, 330)] + arch(L, 330) + [(330, 0)])
              .path([(330, 330)] + arch(330, 570) + [(570, 0)]))
    g['n'] = d(460).line((L, 0), (L, XH)).path([(L, 330)] + arch(L, R) + [(R, 0)])
    g['o'] = ring(d(460))
    g['p'] = ring(d(460)).line((L, DESC), (L, XH))
    g['q'] = ring(d(460)).line((R, DESC), (R, XH))
    g['r'] = d(330).line((L, 0), (L, XH)).path([(L, 330)] + arc(L + 140, 340, 140, 150, 180, 65))
    g['s'] = d(430).path(arc(215, 374, 120, 106, 28, 270) + arc(215, 145, 130, 115, 90, -155))
    g['t'] = (d(330).path([(150, 680), (150, 130)] + arc(250, 130, 100, 90, 180, 290))
              .line((50, XTOP), (290, XTOP)))
    g['u'] = d(460).path([(L, XH), (L, 190)] + arc(cx, 190, rx, 160, 180, 360)).line((R, XH), (R, 0))
    g['v'] = d(440).line((50, XH), (220, 22), (390, XH))
    g['w'] = d(640).line((40, XH), (170, 22), (320, 420), (470, 22), (600, XH))
    g['x'] = d(440).line((60, XH), (380, 0)).line((380, XH), (60, 0))
    g['y'] = d(440).line((50, XH), (230, 40)).line((390, XH), (150, DESC))
    g['z'] = d(440).line((70, XTOP), (370, XTOP), (70, BASE), (380, BASE))

    # Latin-1 lower case without marks.
    g['dotless_i'] = d(240).line((120, 0), (120, XH))
    g['germandbls'] = (d(500).path([(L, 0), (L, 560)] + arc(220, 560, 130, 140, 180, -20)
                                   + [(300, 380)] + arc(270, 170, 150, 150, 60, -130)))
    g['ae'] = (d(700).ring(210, BOWL_CY, 130, BOWL_RY).line((340, 0), (340, XH))
               .path([(340, BOWL_CY), (600, BOWL_CY)] + arc(470, BOWL_CY, 130, BOWL_RY, 0, 320)))
    g['oslash'] = ring(d(460)).line((60, -10), (400, 530))
    g['eth'] = (d(460).ring(cx, 240, rx, 230 - O)
                .path(cubic((R - 10, 250), (R, 480), (300, 620), (150, 740))).line((150, 660), (330, 560)))
    g['thorn'] = ring(d(460)).line((L, DESC), (L, ASC))
    g['mu'] = d(460).path([(L, XH), (L, 190)] + arc(cx, 190, rx, 160, 180, 360)).line((R, XH), (R, 0)) \
        .line((L, 200), (L, DESC))
    return g


# ---------------------------------------------------------------------------
# Capitals

def upper():
    g = {}
    L = 100
    cx_o, rx_o, ry_o = 300, 200, (CTOP - BASE) / 2 + O
    cy = CAP / 2
    g['A'] = d(540).line((40, 0), (270, 690), (500, 0)).line((120, 230), (420, 230))
    g['B'] = (d(520).path([(L, 350), (280, 350)] + arc(280, 505, 140, 155, -90, 90) + [(L, CTOP), (L, BASE)]
                          + [(300, BASE)] + arc(300, 195, 150, 155, -90, 90) + [(L, 350)]))
    g['C'] = d(540).path(arc(cx_o, cy, rx_o, ry_o, 42, 318))
    g['D'] = d(570).path([(L, BASE), (L, CTOP), (250, CTOP)] + arc(250, cy, 210, 310, 90, -90) + [(L, BASE)])
    g['E'] = d(480).line((430, CTOP), (L, CTOP), (L, BASE), (430, BASE)).line((L, 350), (390, 350))
    g['F'] = d(460).line((430, CTOP), (L, CTOP), (L, 0)).line((L, 360), (390, 360))
    g['G'] = d(580).path(arc(cx_o, cy, rx_o, ry_o, 42, 360)).line((500 + H, 330), (320, 330))
    g['H'] = d(560).line((L, 0), (L, CAP)).line((460, 0), (460, CAP)).line((L, 350), (460, 350))
    g['I'] = d(220).line((110, 0), (110, CAP))
    g['J'] = d(430).path([(330, CAP), (330, 200)] + arc(200, 200, 130, 170, 0, -180))
    g['K'] = d(520).line((L, 0), (L, CAP)).line((470, CAP), (L + 10, 250)).line((240, 410), (490, 0))
    g['L'] = d(450).line((L, CAP), (L, BASE), (430, BASE))
    g['M'] = d(680).line((L, 0), (L, CAP - 10), (340, 120), (580, CAP - 10), (580, 0))
    g['N'] = d(560).line((L, 0), (L, CAP - 10), (460, 10), (460, CAP))
    g['O'] = d(600).ring(cx_o, cy, rx_o, ry_o)
    g['P'] = d(510).path([(L, 0), (L, CTOP), (290, CTOP)] + arc(290, 490, 160, 170, 90, -90) + [(L, 320)])
    g['Q'] = d(600).ring(cx_o, cy, rx_o, ry_o).line((340, 170), (520, -60))
    g['R'] = (d(540).path([(L, 0), (L, CTOP), (290, CTOP)] + arc(290, 490, 160, 170, 90, -90) + [(L, 320)])
              .line((270, 320), (480, 0)))
    g['S'] = d(530).path(arc(265, 512, 170, 148, 28, 270) + arc(265, 197, 185, 167, 90, -155))
    g['T'] = d(500).line((30, CTOP), (470, CTOP)).line((250, 0), (250, CTOP))
    g['U'] = d(560).path([(L, CAP), (L, 250)] + arc(280, 250, 180, 220, 180, 360) + [(460, CAP)])
    g['V'] = d(520).line((30, CAP), (260, 20), (490, CAP))
    g['W'] = d(760).line((30, CAP), (200, 20), (380, 560), (560, 20), (730, CAP))
    g['X'] = d(520).line((50, CAP), (470, 0)).line((470, CAP), (50, 0))
    g['Y'] = d(520).line((40, CAP), (260, 340), (480, CAP)).line((260, 340), (260, 0))
    g['Z'] = d(500).line((60, CTOP), (440, CTOP), (60, BASE), (450, BASE))

    g['AE'] = (d(720).line((30, 0), (330, CTOP), (660, CTOP)).line((330, CTOP), (330, BASE), (660, BASE))
               .line((330, 350), (620, 350)).line((140, 240), (330, 240)))
    g['Eth'] = d(570).add(g['D']).line((20, 350), (220, 350))
    g['Oslash'] = d(600).ring(cx_o, cy, rx_o, ry_o).line((70, -20), (530, 720))
    g['Thorn'] = d(520).line((L, 0), (L, CAP)).path([(L, 540), (280, 540)] + arc(280, 375, 160, 165, 90, -90)
                                                    + [(L, 210)])
    return g


# ---------------------------------------------------------------------------
# Figures

def figures():
    g = {}
    c = 240
    g['0'] = d(480).ring(c, 350, 165, 320)
    g['1'] = d(480).line((130, 560), (290, CAP), (290, 0))
    g['2'] = d(480).path(arc(c, 505, 155, 155, 160, -38) + [(80, BASE), (410, BASE)])
    # Two bowls meeting in a point at the middle.
    g['3'] = d(480).path(arc(c, 512, 150, 148, 155, -90) + [(c - 40, 364)]).path(
        [(c - 40, 364)] + arc(c, 197, 170, 167, 90, -155))
    g['4'] = d(480).line((350, 0), (350, CAP - 10), (50, 210), (440, 210))
    g['5'] = d(480).path([(400, CTOP), (120, CTOP), (100, 380)] + arc(c, 220, 170, 190, 128, -150))
    g['6'] = d(480).ring(c, 215, 165, 185).path(cubic((76, 215), (76, 520), (190, 690), (380, 700)))
    g['7'] = d(480).line((60, CTOP), (420, CTOP), (170, 0))
    g['8'] = d(480).ring(c, 518, 140, 142).ring(c, 200, 165, 170)
    g['9'] = d(480).ring(c, 485, 165, 185).path(cubic((404, 485), (404, 180), (290, 10), (100, 0)))
    return g


# ---------------------------------------------------------------------------
# Marks, drawn around x = 0 over the x-height; capitals lift them.

def marks():
    m = {}
    m['grave'] = Drawing(0).line((-70, 760), (30, 620))
    m['acute'] = Drawing(0).line((70, 760), (-30, 620))
    m['circumflex'] = Drawing(0).line((-110, 610), (0, 740), (110, 610))
    m['tilde'] = Drawing(0).path(cubic((-130, 640), (-80, 740), (-30, 700), (0, 670)) +
                                 cubic((0, 670), (30, 640), (80, 600), (130, 700))[1:])
    m['dieresis'] = Drawing(0).dot(-95, 670, 50).dot(95, 670, 50)
    m['ring'] = Drawing(0).ring(0, 680, 75, 75)
    m['macron'] = Drawing(0).line((-130, 660), (130, 660))
    m['cedilla'] = Drawing(0).path([(0, 20), (30, -60)] + arc(0, -110, 70, 55, 40, -140))
    return m


MARK_RAISE = {False: 0, True: 190}   # lower case / capital


def accented(base, mark, x, capital):
    dr = Drawing(base.advance).add(base)
    if mark == 'cedilla':
        dr.add(MARKS['cedilla'], (1, 1, x, 0))
    else:
        dr.add(MARKS[mark], (1, 1, x, MARK_RAISE[capital]))
    return dr


# ---------------------------------------------------------------------------
# Punctuation and symbols

def symbols(g):
    s = {}
    s[0x20] = d(230)
    s[0xA0] = d(230)
    s[ord('!')] = d(240).line((120, CAP), (120, 200)).dot(120, 48, 50)
    s[ord('"')] = d(340).line((110, CAP + 20), (110, 500)).line((230, CAP + 20), (230, 500))
    s[ord("'")] = d(220).line((110, CAP + 20), (110, 500))
    s[ord('#')] = (d(540).line((180, 0), (230, CAP)).line((330, 0), (380, CAP))
                   .line((70, 230), (460, 230)).line((90, 470), (480, 470)))
    s[ord('$')] = d(530).add(upper()['S']).line((265, -90), (265, 790))
    s[ord('%')] = (d(660).ring(150, 540, 100, 150).ring(510, 160, 100, 150).line((120, 0), (540, CAP)))
    s[ord('&')] = d(560).path([(520, 0), (180, 440)] + arc(245, 565, 105, 125, 225, -40)
                              + [(110, 220)] + arc(250, 180, 150, 150, 165, 300)[1:] + [(490, 330)])
    s[ord('(')] = d(290).path(arc(370, 310, 240, 520, 122, 238))
    s[ord(')')] = d(290).path(arc(-80, 310, 240, 520, 58, -58))
    s[ord('*')] = (d(460).line((230, 720), (230, 460)).line((115, 655), (345, 525)).line((115, 525), (345, 655)))
    s[ord('+')] = d(480).line((70, 300), (410, 300)).line((240, 130), (240, 470))
    comma = d(230).dot(115, 48, 50).line((150, 40), (90, -130))
    s[ord(',')] = comma
    s[ord('-')] = d(340).line((60, 270), (280, 270))
    s[0xAD] = d(340).line((60, 270), (280, 270))
    s[ord('.')] = d(230).dot(115, 48, 50)
    s[ord('/')] = d(340).line((30, -100), (310, ASC))
    s[ord(':')] = d(230).dot(115, 48, 50).dot(115, 460, 50)
    s[ord(';')] = d(230).add(comma).dot(115, 460, 50)
    s[ord('<')] = d(480).line((400, 520), (80, 300), (400, 80))
    s[ord('=')] = d(480).line((70, 200), (410, 200)).line((70, 400), (410, 400))
    s[ord('>')] = d(480).line((80, 520), (400, 300), (80, 80))
    s[ord('?')] = d(440).path(arc(220, 540, 145, 135, 165, -60) + [(230, 330), (230, 200)]).dot(230, 48, 50)
    s[ord('@')] = (d(760).ring(350, 300, 105, 140)
                   .path([(460, 440), (460, 190)] + arc(540, 190, 80, 80, 180, 360) + arc(380, 300, 240, 330, 0, 330)))
    s[ord('[')] = d(280).line((240, ASC - H), (110, ASC - H), (110, DESC + 80 + H), (240, DESC + 80 + H))
    s[ord('\\')] = d(340).line((30, ASC), (310, -100))
    s[ord(']')] = d(280).line((40, ASC - H), (170, ASC - H), (170, DESC + 80 + H), (40, DESC + 80 + H))
    s[ord('^')] = d(480).line((90, 400), (240, 700), (390, 400))
    s[ord('_')] = d(480).line((0, -100), (480, -100))
    s[ord('`')] = d(300).add(MARKS['grave'], (1, 1, 150, 0))
    s[ord('{')] = d(300).path(cubic((260, ASC), (130, ASC), (170, 560), (160, 420)) +
                              cubic((160, 420), (150, 330), (110, 320), (70, 310))[1:]).path(
        cubic((70, 310), (110, 300), (150, 290), (160, 200)) + cubic((160, 200), (170, 60), (130, -120), (260, -120))[1:])
    s[ord('|')] = d(240).line((120, DESC), (120, 760))
    s[ord('}')] = Drawing(300).add(s[ord('{')], (-1, 1, 300, 0))
    s[ord('~')] = d(480).path(cubic((70, 250), (110, 360), (190, 350), (240, 300)) +
                              cubic((240, 300), (290, 250), (370, 240), (410, 350))[1:])

    # Latin-1 symbols
    s[0xA1] = Drawing(240).add(s[ord('!')], (1, -1, 0, XH))
    s[0xA2] = d(440).path(arc(230, 260, 140, 200, 42, 318)).line((240, -40), (240, 560))
    s[0xA3] = (d(500).path(arc(330, 560, 120, 120, 15, 180) + [(210, 140)] +
                           cubic((210, 140), (210, 80), (170, BASE), (110, BASE))[1:])
               .line((70, BASE), (450, BASE)).line((70, 340), (360, 340)))
    s[0xA4] = (d(520).ring(260, 330, 140, 140).line((110, 480), (170, 420)).line((410, 480), (350, 420))
               .line((110, 180), (170, 240)).line((410, 180), (350, 240)))
    s[0xA5] = Drawing(520).add(g['Y']).line((110, 250), (410, 250)).line((110, 110), (410, 110))
    s[0xA6] = d(240).line((120, 760), (120, 360)).line((120, 200), (120, DESC))
    s[0xA7] = (d(460).path(arc(225, 580, 110, 100, 20, 270) + arc(225, 330, 120, 150, 90, -90)
                           ).path(arc(235, 330, 120, 150, 270, 90) + arc(235, 80, 110, 100, 90, -160)))
    s[0xA8] = Drawing(400).add(MARKS['dieresis'], (1, 1, 200, 0))
    s[0xA9] = (d(780).ring(390, 350, 330, 350)
               .path(arc(400, 350, 130, 160, 40, 320)))
    s[0xAA] = Drawing(360).add(lower()['a'], (0.55, 0.55, 50, 330)).line((60, 250), (300, 250))
    s[0xAB] = d(480).line((230, 460), (80, 270), (230, 80)).line((400, 460), (250, 270), (400, 80))
    s[0xAC] = d(480).line((70, 370), (410, 370), (410, 180))
    s[0xAE] = (d(780).ring(390, 350, 330, 350)
               .path([(300, 170), (300, 520), (400, 520)] + arc(400, 450, 80, 70, 90, -90) + [(300, 380)])
               .line((400, 380), (490, 170)))
    s[0xAF] = Drawing(400).add(MARKS['macron'], (1, 1, 200, 0))
    s[0xB0] = d(340).ring(170, 600, 95, 95)
    s[0xB1] = d(480).line((70, 360), (410, 360)).line((240, 190), (240, 530)).line((70, 60), (410, 60))
    for code, digit in ((0xB2, '2'), (0xB3, '3'), (0xB9, '1')):
        s[code] = Drawing(320).add(g[digit], (0.58, 0.58, 20, 320))
    s[0xB4] = Drawing(300).add(MARKS['acute'], (1, 1, 150, 0))
    s[0xB5] = g['mu']
    s[0xB6] = (d(520).fill([(340, CAP), (340, 300), (230, 300)] + arc(230, 500, 170, 200, 270, 90))
               .line((340, CAP - H), (440, CAP - H)).line((340, CAP), (340, DESC + 60)).line((440, CAP), (440, DESC + 60)))
    s[0xB7] = d(230).dot(115, 300, 50)
    s[0xB8] = Drawing(300).add(MARKS['cedilla'], (1, 1, 150, 0))
    s[0xBA] = Drawing(360).add(lower()['o'], (0.55, 0.55, 50, 330)).line((60, 250), (300, 250))
    s[0xBB] = Drawing(480).add(s[0xAB], (-1, 1, 480, 0))
    frac = lambda num, den: (Drawing(760).add(g[num], (0.5, 0.5, 50, 350)).line((180, 0), (580, CAP))
                             .add(g[den], (0.5, 0.5, 470, 0)))
    s[0xBC] = frac('1', '4')
    s[0xBD] = frac('1', '2')
    s[0xBE] = frac('3', '4')
    s[0xBF] = Drawing(440).add(s[ord('?')], (-1, -1, 440, XH))
    s[0xD7] = d(480).line((100, 140), (380, 460)).line((380, 140), (100, 460))
    s[0xF7] = d(480).line((70, 300), (410, 300)).dot(240, 470, 50).dot(240, 130, 50)

    # Punctuation of the skins
    s[0x2013] = d(500).line((40, 270), (460, 270))
    s[0x2014] = d(1000).line((40, 270), (960, 270))
    quote = Drawing(200).dot(100, 660, 50).line((70, 668), (130, 760))
    s[0x2018] = Drawing(220).add(quote, (-1, -1, 210, 1330))
    s[0x2019] = Drawing(220).add(quote, (1, 1, 10, 0))
    s[0x201A] = Drawing(230).add(comma)
    s[0x201C] = Drawing(340).add(s[0x2018]).add(s[0x2018], (1, 1, 120, 0))
    s[0x201D] = Drawing(340).add(s[0x2019]).add(s[0x2019], (1, 1, 120, 0))
    s[0x201E] = Drawing(350).add(comma).add(comma, (1, 1, 120, 0))
    s[0x2020] = d(440).line((220, CAP), (220, DESC)).line((80, 500), (360, 500))
    s[0x2021] = d(440).line((220, CAP), (220, DESC)).line((80, 500), (360, 500)).line((80, 60), (360, 60))
    s[0x2022] = d(400).dot(200, 300, 110)
    s[0x2026] = d(760).dot(130, 48, 50).dot(380, 48, 50).dot(630, 48, 50)
    s[0x2030] = Drawing(900).add(s[ord('%')]).ring(760, 160, 100, 150)
    s[0x2039] = d(300).line((230, 460), (80, 270), (230, 80))
    s[0x203A] = d(300).line((70, 460), (220, 270), (70, 80))
    s[0x20AC] = (d(560).path(arc(330, 350, 220, 320, 45, 315))
                 .line((30, 420), (360, 420)).line((30, 270), (330, 270)))
    s[0x2122] = (Drawing(820).add(g['T'], (0.5, 0.5, 20, 360))
                 .add(g['M'], (0.5, 0.5, 290, 360)))
    s[0x2212] = d(480).line((70, 300), (410, 300))
    s[0x2190] = d(700).line((60, 300), (640, 300)).line((250, 480), (70, 300), (250, 120))
    s[0x2192] = Drawing(700).add(s[0x2190], (-1, 1, 700, 0))
    s[0x2191] = d(520).line((260, -40), (260, 680)).line((80, 500), (260, 680), (440, 500))
    s[0x2193] = Drawing(520).add(s[0x2191], (1, -1, 0, 640))
    s[0x266D] = d(400).line((100, ASC), (100, 0)).path(
        [(100, 0)] + cubic((100, 0), (330, 120), (360, 330), (200, 330))[1:] + [(100, 250)])
    s[0x266F] = (d(480).line((180, -60), (180, 640)).line((320, -40), (320, 660))
                 .line((70, 170), (430, 240)).line((70, 380), (430, 450)))
    return s


MARKS = marks()

LATIN1_ACCENTED = {
    0xC0: ('A', 'grave'), 0xC1: ('A', 'acute'), 0xC2: ('A', 'circumflex'), 0xC3: ('A', 'tilde'),
    0xC4: ('A', 'dieresis'), 0xC5: ('A', 'ring'), 0xC7: ('C', 'cedilla'), 0xC8: ('E', 'grave'),
    0xC9: ('E', 'acute'), 0xCA: ('E', 'circumflex'), 0xCB: ('E', 'dieresis'), 0xCC: ('I', 'grave'),
    0xCD: ('I', 'acute'), 0xCE: ('I', 'circumflex'), 0xCF: ('I', 'dieresis'), 0xD1: ('N', 'tilde'),
    0xD2: ('O', 'grave'), 0xD3: ('O', 'acute'), 0xD4: ('O', 'circumflex'), 0xD5: ('O', 'tilde'),
    0xD6: ('O', 'dieresis'), 0xD9: ('U', 'grave'), 0xDA: ('U', 'acute'), 0xDB: ('U', 'circumflex'),
    0xDC: ('U', 'dieresis'), 0xDD: ('Y', 'acute'),
    0xE0: ('a', 'grave'), 0xE1: ('a', 'acute'), 0xE2: ('a', 'circumflex'), 0xE3: ('a', 'tilde'),
    0xE4: ('a', 'dieresis'), 0xE5: ('a', 'ring'), 0xE7: ('c', 'cedilla'), 0xE8: ('e', 'grave'),
    0xE9: ('e', 'acute'), 0xEA: ('e', 'circumflex'), 0xEB: ('e', 'dieresis'), 0xEC: ('dotless_i', 'grave'),
    0xED: ('dotless_i', 'acute'), 0xEE: ('dotless_i', 'circumflex'), 0xEF: ('dotless_i', 'dieresis'),
    0xF1: ('n', 'tilde'), 0xF2: ('o', 'grave'), 0xF3: ('o', 'acute'), 0xF4: ('o', 'circumflex'),
    0xF5: ('o', 'tilde'), 0xF6: ('o', 'dieresis'), 0xF9: ('u', 'grave'), 0xFA: ('u', 'acute'),
    0xFB: ('u', 'circumflex'), 0xFC: ('u', 'dieresis'), 0xFD: ('y', 'acute'), 0xFF: ('y', 'dieresis'),
}

LATIN1_PLAIN = {0xC6: 'AE', 0xD0: 'Eth', 0xD8: 'Oslash', 0xDE: 'Thorn', 0xDF: 'germandbls', 0xE6: 'ae',
                0xF0: 'eth', 0xF8: 'oslash', 0xFE: 'thorn'}


def glyph_drawings():
    """Code point -> Drawing."""
    letters = {}
    letters.update(lower())
    letters.update(upper())
    letters.update(figures())
    out = {}
    for name, drawing in letters.items():
        if len(name) == 1:
            out[ord(name)] = drawing
    for code, name in LATIN1_PLAIN.items():
        out[code] = letters[name]
    for code, (base, mark) in LATIN1_ACCENTED.items():
        base_drawing = letters[base]
        out[code] = accented(base_drawing, mark, base_drawing.advance / 2, base[0].isupper())
    out.update(symbols(letters))
    return out


METRICS = dict(ascender=930, descender=-230, x_height=XH, cap_height=CAP, pen=PEN)
