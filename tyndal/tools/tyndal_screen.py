#!/usr/bin/env python3
"""Writes the digital workstation's screen, data/resources/"Tyndal Zorv_gui.xml".

Every control binds the parameter of that name in the instrument's content
file. Change this tool and run it again rather than editing the skin:
    python3 tyndal/tools/tyndal_screen.py
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "data", "resources", "Tyndal Zorv_gui.xml")

TEXT = "ffe8edf2"
DIM = "ff9fb0c2"
PANEL = "ff141821"
FIELD = "ff1c2230"

# The parameters the screen binds, in the order each widget takes them.
HARMONIC_AMPLITUDES = ["PartialCCoeff_%d" % k for k in range(1, 25)]
HARMONIC_PHASES = ["PartialCPhase_%d" % k for k in range(1, 25)]
KEY_ZONE = ["PartialKBDEnvStart", "PartialKBDEnvIn", "PartialKBDEnvOut", "PartialKBDEnvEnd"]
CROSSFADE = ["PartialXFadeStart", "PartialXFadeIn", "PartialXFadeOut", "PartialXFadeEnd"]
KEY_VELOCITIES = ["TyndalKeyVelocity %d" % k for k in range(128)]
# The first of each run of consecutive parameters the time-slice line reads.
TIME_SLICE_LINE = ["PartialSelected", "FrameSelected", "FrameEnable 0", "FrameDelay 0", "FrameSpliceTime 0",
                   "Partial 1 Frame 0", "PartialPlayFrame 1", "PartialPlayFraction 1", "PartialFrameSelected 1"]
TIME_SLICE_SELECTOR = ["FrameSelected", "FrameEnable 0"]


def params(names, indent):
    return "".join('%s<multiple_params param="%s"/>\n' % (indent, n) for n in names)


def label(title, x, y, w, h, text, size=12, colour=DIM, justify="l"):
    return ('    <label title="%s" x="%d" y="%d" w="%d" h="%d" text="%s" fontsize="%d" text-justify="%s" '
            'text-color="%s"/>\n' % (title, x, y, w, h, text, size, justify, colour))


def button(title, x, text):
    return ('    <button title="%s" x="%d" y="314" w="84" h="24" text="%s" fontsize="12" bg-color="ff2c3e50" '
            'text-color="%s" rounded-corners="1" rounded-corners-size="4"/>\n' % (title, x, text, TEXT))


def connect(title, src, signal, dest, slot):
    return ('    <connect title="%s" src="%s" signal="%s" dest="%s" slot="%s"/>\n'
            % (title, src, signal, dest, slot))


def main():
    s = ['<?xml version="1.0" encoding="utf-8"?>\n',
         '<!-- The digital workstation\'s screen: the selected partial\'s additive waveform, its time slices,\n'
         '     its key zone and crossfade over the keyboard. Written by tyndal/tools/tyndal_screen.py; change\n'
         '     the tool and run it again rather than editing this file. -->\n',
         '<rootnode>\n',
         '  <components x="0" y="0" w="1000" h="532" bg-color="%s">\n' % PANEL]
    # The overall volume, -50 to 0 dB along the knob, in dB beside its bar.
    volume = 'mapping-min="-50" mapping-max="0" mapping-precision="1" unit="dB"'
    s.append('    <smartcomponent title="bottomtoolbarfile" x="0" y="0" w="260" h="30" hide="1">\n'
             '      <smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="260" h="30">\n'
             '        <smartcomponent title="Toolbar_bottom_Specific" x="0" y="0" w="260" h="30">\n'
             '          <label title="Tyndal Bottom Volume Name" x="4" y="7" w="50" h="16" text="Volume" fontsize="11" '
             'text-justify="l" text-color="%s"/>\n'
             '          <slider title="Tyndal Bottom Volume" view="softbar" param="OverallVolume" x="56" y="6" w="130" '
             'h="18" horizontal="1" margin-height="6" bg-color="ff2c3e50" fg-color="ff60ffa0" '
             'param-tooltip-name="Volume" %s/>\n'
             '          <param-label title="Tyndal Bottom Volume Value" param="OverallVolume" x="190" y="7" w="66" h="16" '
             '%s fontsize="11" text-justify="l" text-color="%s" param-tooltip="0"/>\n'
             '        </smartcomponent>\n      </smartcomponent>\n    </smartcomponent>\n'
             % (DIM, volume.replace("mapping", "text-mapping").replace("unit=", "text-unit="), volume, TEXT))
    s.append(label("Tyndal Title", 20, 10, 300, 24, "TYNDAL  DIGITAL", 16, TEXT))
    s.append(label("Tyndal Waveform Name", 20, 40, 300, 16, "Waveform of the selected partial"))
    s.append('    <AdditiveWaveformDisplay title="Tyndal Waveform" x="20" y="60" w="640" h="160" bg-color="%s" '
             'fg-color="ff60ffa0">\n' % FIELD)
    s.append(params(HARMONIC_AMPLITUDES + HARMONIC_PHASES, "      "))
    s.append('    </AdditiveWaveformDisplay>\n')
    s.append(label("Tyndal Slices Name", 20, 232, 300, 16, "Time slices: click the line to add one"))
    s.append(label("Tyndal Slice Name", 860, 232, 60, 16, "Slice", 12, DIM, "r"))
    s.append('    <timesliceselector title="Tyndal Slice" x="926" y="228" w="54" h="22" fontsize="14" '
             'text-color="%s" bg-color="%s" text-justify="c">\n' % (TEXT, FIELD))
    s.append(params(TIME_SLICE_SELECTOR, "      "))
    s.append('    </timesliceselector>\n')
    s.append('    <smartcomponent title="Tyndal Slices Back" x="20" y="252" w="960" h="56" bg-color="%s"/>\n'
             % FIELD)
    s.append('    <timesliceline title="Tyndal Slices" x="34" y="252" w="932" h="56" max_time="30">\n')
    s.append(params(TIME_SLICE_LINE, "      "))
    s.append('    </timesliceline>\n')
    s.append(button("Tyndal Slice Copy", 20, "Copy"))
    s.append(button("Tyndal Slice Paste", 110, "Paste"))
    s.append(button("Tyndal Slice Delete", 200, "Delete"))
    s.append(button("Tyndal Slice Reset", 290, "First slice"))
    s.append(label("Tyndal Zone Name", 20, 350, 400, 16, "Key zone (drag the corners)"))
    s.append('    <kbdrangeselector title="Tyndal Zone" x="20" y="370" w="960" h="48" bg-color="%s" '
             'fg-color="ffffa040">\n' % FIELD)
    s.append(params(KEY_ZONE, "      "))
    s.append('    </kbdrangeselector>\n')
    s.append(label("Tyndal Fade Name", 20, 422, 400, 16, "Crossfade"))
    s.append('    <kbdrangeselector title="Tyndal Fade" x="20" y="440" w="960" h="36" bg-color="%s" '
             'fg-color="ff40c0ff">\n' % FIELD)
    s.append(params(CROSSFADE, "      "))
    s.append('    </kbdrangeselector>\n')
    s.append('    <kbdruler title="Tyndal Keys" x="20" y="480" w="960" h="44" bg-color="%s" fg-color="ff60ffa0" '
             'keyboard_height="0.45">\n' % PANEL)
    s.append(params(KEY_VELOCITIES + KEY_ZONE + CROSSFADE, "      "))
    s.append('    </kbdruler>\n')
    s.append('  </components>\n  <actions>\n')
    s.append(connect("Tyndal Slice Copy Stores", "Tyndal Slice Copy", "MouseUpVoid", "Tyndal Slices", "StoreSlice"))
    s.append(connect("Tyndal Slice Paste Pastes", "Tyndal Slice Paste", "MouseUpVoid", "Tyndal Slices", "PasteSlice"))
    s.append(connect("Tyndal Slice Delete Deletes", "Tyndal Slice Delete", "MouseUpVoid", "Tyndal Slices",
                     "DeleteSlice"))
    s.append(connect("Tyndal Slice Reset Resets", "Tyndal Slice Reset", "MouseUpVoid", "Tyndal Slices",
                     "ResetSelectedSlice"))
    s.append(connect("Tyndal Partial Change Animates", "Tyndal Slices", "FramChanged", "Tyndal Waveform", "Animate"))
    for zone in ("Zone", "Fade"):
        s.append(connect("Tyndal %s Begins An Edit" % zone, "Tyndal " + zone, "kbdrange_beginedit", "Tyndal Keys",
                         "kbdruler_beginEdit"))
        s.append(connect("Tyndal %s Ends An Edit" % zone, "Tyndal " + zone, "kbdrange_endedit", "Tyndal Keys",
                         "kbdruler_endEdit"))
    s.append('  </actions>\n</rootnode>\n')
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("".join(s))


if __name__ == "__main__":
    main()
