// The standard element tables. Each family of widgets or behaviours adds its
// rows here when it is built; a row that only carries a rule (a host-only
// widget, a legacy substitution) waits for its family's creator.
#include "DeclarativeUI/ElementTables.h"

#include "DeclarativeUI/AnimatedLayout.h"
#include "DeclarativeUI/Animation.h"
#include "DeclarativeUI/ColorSelector.h"
#include "DeclarativeUI/ComponentAnimator.h"
#include "DeclarativeUI/FunctionGenerator.h"
#include "DeclarativeUI/KnobMover.h"
#include "DeclarativeUI/Layout.h"
#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/MultipleStepComponentAnimator.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"
#include "Midi/NorvaneToolbarMidiConfig.h"
#include "PresetBrowser/BrowserCombobox.h"
#include "PresetBrowser/BrowserToolbarPreset.h"
#include "PresetBrowser/DropPresetComponent.h"
#include "PresetBrowser/EditableButton.h"
#include "PresetBrowser/PresetBrowser.h"
#include "PresetBrowser/PresetInfoViewer.h"
#include "PresetBrowser/PresetLoaderComponent.h"
#include "PresetBrowser/PresetMultiLoaderComponent.h"
#include "PresetBrowser/PresetSavePopup.h"
#include "PresetBrowser/SmartSearchBar.h"
#include "Midi/ParamMidiAssignDialog.h"
#include "actions/DataDispatcher.h"
#include "actions/DiscreteParamConverter.h"
#include "actions/ExclusiveComboboxValue.h"
#include "actions/GroupVoiceManager.h"
#include "actions/LinkedComponentParamDispatcher.h"
#include "actions/LocalPresetManager.h"
#include "actions/ModulationManager.h"
#include "actions/MouseDispatcher.h"
#include "actions/MultiComponentListener.h"
#include "actions/ParamBlockSelector.h"
#include "actions/ParamCopier.h"
#include "actions/Positionner.h"
#include "actions/SignalDispatcher.h"
#include "actions/ViewLinked.h"
#include "PresetBrowser/PresetBrowserResultList.h"
#include "PresetBrowser/SmartFilledComponent.h"
#include "PresetBrowser/PlaylistComponent.h"
#include "dialogs/MessagePopup.h"
#include "dialogs/NorvaneDialog.h"
#include "dialogs/OkCancelDialog.h"
#include "dialogs/SampleMissingPopup.h"
#include "widgets/ADSREnvelope.h"
#include "widgets/ATopLevelComponent.h"
#include "widgets/AboutPanel.h"
#include "widgets/BasicCurveEditor.h"
#include "widgets/BlurableComponent.h"
#include "widgets/BasicMultiPointEnvelopEditor.h"
#include "widgets/Button.h"
#include "widgets/ButtonControlled.h"
#include "widgets/CableManager.h"
#include "widgets/HoverableSlider.h"
#include "widgets/HollinMultiPointEnvelopEditor.h"
#include "widgets/Oscilloscope.h"
#include "widgets/StackableCable.h"
#include "widgets/CarmodyWaveDrawer.h"
#include "widgets/ClickAndDragSelector.h"
#include "widgets/ComponentFlasher.h"
#include "widgets/Combobox.h"
#include "widgets/ComboboxCustom.h"
#include "widgets/ConfirmationButton.h"
#include "widgets/LocalPresetComboboxBrowser.h"
#include "widgets/CpuMeter.h"
#include "widgets/DistortionScreen.h"
#include "widgets/CurveView.h"
#include "widgets/DoubleSlider.h"
#include "widgets/EffectPedals.h"
#include "widgets/EightPositionsKeyboard.h"
#include "widgets/EnvelopeEditor.h"
#include "widgets/EnvelopeMixer.h"
#include "widgets/FileDropTarget.h"
#include "widgets/FileNavigator.h"
#include "widgets/Graduation.h"
#include "widgets/Histogram.h"
#include "widgets/InstrumentViewer.h"
#include "widgets/Joystick.h"
#include "widgets/Keyboard.h"
#include "widgets/KeyboardSelector.h"
#include "widgets/Led.h"
#include "widgets/ModulableButton.h"
#include "widgets/quillon/QuillonNoteCurveEditor.h"
#include "widgets/vestrin1/BrowsableVelocityEditor.h"
#include "widgets/vestrin1/DeprecatedParamEq.h"
#include "widgets/vestrin1/DeprecatedVelocityCurveEditor.h"
#include "widgets/MultiPointEnvelopEditor.h"
#include "widgets/LiveClock.h"
#include "widgets/LoggerOutputView.h"
#include "widgets/MatrixLine.h"
#include "widgets/ModulationCurve.h"
#include "widgets/ModuleManager.h"
#include "widgets/NoteCurveEditor.h"
#include "widgets/OpenGLRenderedSmartComponent.h"
#include "widgets/OpenGLSlider.h"
#include "widgets/ParamLabel.h"
#include "widgets/ParamEQEditor.h"
#include "widgets/ParamTextDisplay.h"
#include "widgets/PartialSelector.h"
#include "widgets/PianoRoll.h"
#include "widgets/RangeSelector.h"
#include "widgets/ResizableCornerComponent.h"
#include "widgets/ResizableTabbedGroup.h"
#include "widgets/ReverbScreen.h"
#include "widgets/Ribbon.h"
#include "widgets/SampleLoader.h"
#include "widgets/SCList.h"
#include "widgets/Slider.h"
#include "widgets/SoftKeyboard.h"
#include "widgets/Spinner.h"
#include "widgets/StatusBar.h"
#include "widgets/StepSequencer.h"
#include "widgets/SyncedTimeRuler.h"
#include "widgets/TimeRuler.h"
#include "widgets/VoiceModulator.h"
#include "widgets/WaveformDisplay.h"
#include "widgets/WaveformViewer.h"
#include "widgets/TabbedGroup.h"
#include "widgets/TextBox.h"
#include "widgets/Tooltip.h"
#include "widgets/VelocityCurveEditor.h"
#include "widgets/VocalFilterComponentXY.h"
#include "widgets/VuMeter.h"
#include "widgets/WebBrowser.h"
#include "widgets/XYParameterPin.h"
#include "widgets/ZoomableComponent.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/Sliders.h"

#include "CLog.h"

namespace Norvane::JuceNorvaneLib::DeclarativeUI {

namespace {

template <typename T> ComponentCreator MakeNamed()
{
    return [](const ComponentInputs& in) -> SmartComponent* { return new T(in.mTitle); };
}

} // namespace

ComponentElementTable StandardComponentTable()
{
    ComponentElementTable table;
    table.Add({"label", MakeNamed<SmartComponent>()});
    table.Add({"smartcomponent", MakeNamed<SmartComponent>()});
    table.Add({"smartcomponentover", MakeNamed<SmartComponentOver>()});
    table.Add({"smartcomponentmousegroup", MakeNamed<SmartComponentMouseGroup>()});
    table.Add({"opengl-smartcomponent", MakeNamed<OpenGLRenderedSmartComponent>()});

    const ComponentCreator button = [](const ComponentInputs& in) -> SmartComponent* {
        return Button::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Add({"button", button});
    table.Add({"icon-button", button});
    const ComponentCreator buttonControlled = [](const ComponentInputs& in) -> SmartComponent* {
        return ButtonControlled::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Add({"buttoncontrolled", buttonControlled});
    table.Add({"icon-buttoncontrolled", buttonControlled});
    table.Add({"circularbutton", [](const ComponentInputs& in) -> SmartComponent* {
                   return CircularButton::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"toplevel", [](const ComponentInputs& in) -> SmartComponent* {
                   return ATopLevelComponent::Create(in.mNode, in.mTitle);
               }});
    table.Add({"window", [](const ComponentInputs& in) -> SmartComponent* {
                   return AWindow::Create(in.mNode, in.mTitle, in.mContext);
               }});
    const ComponentCreator textBox = [](const ComponentInputs& in) -> SmartComponent* {
        return TextBox::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Add({"textbox", textBox});
    table.Add({"data_message_textbox", textBox});
    // The combo box reads its "submenu" children itself.
    table.Add({"combobox",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return Combobox::Create(in.mNode, in.mTitle, in.mBuilder);
               },
               kNoChildren});
    table.Add({"combobox-custom", [](const ComponentInputs& in) -> SmartComponent* {
                   return ComboboxCustom::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    const ComponentCreator slider = [](const ComponentInputs& in) -> SmartComponent* {
        return Slider::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Add({"knob", slider});
    table.Add({"fader", slider});
    table.Add({"hoverable_knob", [](const ComponentInputs& in) -> SmartComponent* {
                   return HoverableSlider::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"oscilloscope", [](const ComponentInputs& in) -> SmartComponent* {
                   return Oscilloscope::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"opengl_oscilloscope", [](const ComponentInputs& in) -> SmartComponent* {
                   return OpenGLOscilloscope::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"opengl_knob", [](const ComponentInputs& in) -> SmartComponent* {
                   return OpenGLSlider::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    const ComponentCreator doubleSlider = [](const ComponentInputs& in) -> SmartComponent* {
        return DoubleSlider::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Add({"double_knob", doubleSlider});
    table.Add({"double_fader", doubleSlider});

    // Keyboards, meters and lamps.
    table.Add({"keyboard", [](const ComponentInputs& in) -> SmartComponent* {
                   return Keyboard::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"soft-keyboard", [](const ComponentInputs& in) -> SmartComponent* {
                   return SoftKeyboard::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"eight-positions-keyboard", [](const ComponentInputs& in) -> SmartComponent* {
                   return EightPositionsKeyboard::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"keyboardselector", [](const ComponentInputs& in) -> SmartComponent* {
                   return KeyboardSelector::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Pads of two parameters.
    table.Add({"vocalfilter", [](const ComponentInputs& in) -> SmartComponent* {
                   return VocalFilterComponentXY::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"xyparameterpin", [](const ComponentInputs& in) -> SmartComponent* {
                   return XYParameterPin::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"vumeter", [](const ComponentInputs& in) -> SmartComponent* {
                   return VuMeter::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"ribbon", [](const ComponentInputs& in) -> SmartComponent* {
                   return Ribbon::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"led", [](const ComponentInputs& in) -> SmartComponent* {
                   return Led::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Patch cables: the manager reads its sub-menu children itself, the jacks are built as children.
    table.Add({"cablemanager", [](const ComponentInputs& in) -> SmartComponent* {
                   return CableManager::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"cableinput", [](const ComponentInputs& in) -> SmartComponent* {
                   return CableInput::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"cableoutput", [](const ComponentInputs& in) -> SmartComponent* {
                   return CableOutput::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Jacks of screens whose cables are drawn by their own cable view.
    table.Add({"stackable_cableinput", [](const ComponentInputs& in) -> SmartComponent* {
                   return StackableCableInput::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"stackable_cableoutput", [](const ComponentInputs& in) -> SmartComponent* {
                   return StackableCableOutput::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"graduation", [](const ComponentInputs& in) -> SmartComponent* {
                   return GraduationComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"joystick", [](const ComponentInputs& in) -> SmartComponent* {
                   return Joystick::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"matrixline", [](const ComponentInputs& in) -> SmartComponent* {
                   return MatrixLine::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"matrixhighlight", [](const ComponentInputs& in) -> SmartComponent* {
                   return MatrixHighlight::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"modulemanager", [](const ComponentInputs& in) -> SmartComponent* {
                   return ModuleManager::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"sclist", [](const ComponentInputs& in) -> SmartComponent* {
                   return SCList::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Step grid, harmonic bars and partial picker of the editor screens.
    table.Add({"pianoroll", [](const ComponentInputs& in) -> SmartComponent* {
                   return PianoRoll::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"histogram", [](const ComponentInputs& in) -> SmartComponent* {
                   return Histogram::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"partialselector", [](const ComponentInputs& in) -> SmartComponent* {
                   return PartialSelector::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Sequencer steps and the small effect displays of the instrument screens.
    table.Add({"step-sequencer", [](const ComponentInputs& in) -> SmartComponent* {
                   return StepSequencer::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"distortion-screen", [](const ComponentInputs& in) -> SmartComponent* {
                   return DistortionScreen::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"reverb-screen", [](const ComponentInputs& in) -> SmartComponent* {
                   return ReverbScreen::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"instrument-viewer", [](const ComponentInputs& in) -> SmartComponent* {
                   return InstrumentViewer::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"effect-pedals", [](const ComponentInputs& in) -> SmartComponent* {
                   return EffectPedals::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"stomps", [](const ComponentInputs& in) -> SmartComponent* {
                   return Stomps::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"stomp-cable", [](const ComponentInputs& in) -> SmartComponent* {
                   return StompCable::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Time axes, clock, voice lamps, busy indicator and waveforms.
    table.Add({"timeruler", [](const ComponentInputs& in) -> SmartComponent* {
                   return TimeRuler::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"syncedtimeruler", [](const ComponentInputs& in) -> SmartComponent* {
                   return SyncedTimeRulerControlled::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"liveclock", [](const ComponentInputs& in) -> SmartComponent* {
                   return LiveClock::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"voicemodulator", [](const ComponentInputs& in) -> SmartComponent* {
                   return VoiceModulator::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"spinner", [](const ComponentInputs& in) -> SmartComponent* {
                   return Spinner::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"waveform_viewer", MakeNamed<WaveformViewer>()});
    table.Add({"waveformdisplay", [](const ComponentInputs& in) -> SmartComponent* {
                   return WaveformDisplay::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"cpumeter", [](const ComponentInputs& in) -> SmartComponent* {
                   return CpuMeter::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"basiccurveeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return BasicCurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"velocitycurveeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return VelocityCurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"param-eq", [](const ComponentInputs& in) -> SmartComponent* {
                   return ParamEQ::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"rangeselector", [](const ComponentInputs& in) -> SmartComponent* {
                   return RangeSelector::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"curve-small-view", [](const ComponentInputs& in) -> SmartComponent* {
                   return CurveSmallView::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"curve-editor", [](const ComponentInputs& in) -> SmartComponent* {
                   return CurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"modulation-curve", [](const ComponentInputs& in) -> SmartComponent* {
                   return ModulationCurve::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"envelopeeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return EnvelopeEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"envelopemixer", [](const ComponentInputs& in) -> SmartComponent* {
                   return EnvelopeMixer::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"notecurveeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return NoteCurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"blurable-component", MakeNamed<BlurableComponent>()});
    table.Add({"zoomablecomponent", [](const ComponentInputs& in) -> SmartComponent* {
                   return ZoomableComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"resizablecornercomponent", [](const ComponentInputs& in) -> SmartComponent* {
                   return ResizableCornerComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    table.Add({"dialog", [](const ComponentInputs& in) -> SmartComponent* {
                   return NorvaneDialog::Create(in.mNode, in.mTitle, in.mContext, in.mContext.mViewComponent);
               }});
    table.Add({"okcanceldialog", [](const ComponentInputs& in) -> SmartComponent* {
                   return OkCancelDialog::Create(in.mNode, in.mTitle);
               }});
    table.Add({"message-popup",
               [](const ComponentInputs& in) -> SmartComponent* { return MessagePopup::Create(in.mNode, in.mTitle); }});
    ComponentElementRow missingSamples{"sample-missing-popup", [](const ComponentInputs& in) -> SmartComponent* {
                                           return SampleMissingPopup::Create(in.mNode, in.mTitle, in.mContext);
                                       }};
    missingSamples.mAfterAdd = KeepAsMissingSamplePopup;
    table.Add(std::move(missingSamples));

    table.Add({"paramtext", [](const ComponentInputs& in) -> SmartComponent* {
                   return ParamTextDisplay::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // Sample and file loading, a value label, a button that asks first.
    table.Add({"filedroptarget", [](const ComponentInputs& in) -> SmartComponent* {
                   return FileDropTarget::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"sampleloader", [](const ComponentInputs& in) -> SmartComponent* {
                   return SampleLoader::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"param-label", [](const ComponentInputs& in) -> SmartComponent* {
                   return ParamLabel::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"modbutton", [](const ComponentInputs& in) -> SmartComponent* {
                   return ModulableButton::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"confirmationbutton", [](const ComponentInputs& in) -> SmartComponent* {
                   return ConfirmationButton::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    // The local preset combo boxes (linked by their "localpresetmanager" action).
    table.Add({"localpresetcombobrowser", [](const ComponentInputs& in) -> SmartComponent* {
                   return LocalPresetComboboxBrowser::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"localpresetcombobrowser_controlled", [](const ComponentInputs& in) -> SmartComponent* {
                   return LocalPresetComboboxBrowserControlled::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"statusbar", [](const ComponentInputs& in) -> SmartComponent* {
                   return StatusBar::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"file_navigator", [](const ComponentInputs& in) -> SmartComponent* {
                   return FileNavigator::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"carmody-wavedrawer", [](const ComponentInputs& in) -> SmartComponent* {
                   return CarmodyWaveDrawer::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"multipointenvelopeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return MultiPointEnvelopEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"multisegment", [](const ComponentInputs& in) -> SmartComponent* {
                   return BasicMultiPointEnvelopEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"adsrenvelope", [](const ComponentInputs& in) -> SmartComponent* {
                   return ADSREnvelope::Create(in.mBuilder, in.mNode, in.mTitle);
               }});
    table.Add({"webbrowser", MakeNamed<WebBrowser>()});
    ComponentElementRow logView{"logger_output", MakeNamed<LoggerOutputView>()};
    logView.mAfterAdd = UseAsLogOutputView;
    table.Add(std::move(logView));

    // The slider family: every view name makes a slider; the slider reads its own children.
    for (const char* name : {"slider", "softbar", "softknob", "imageslider", "textslider", "imagetextslider"})
        table.Add({name,
                   [](const ComponentInputs& in) -> SmartComponent* {
                       return CreateSlider(in.mNode, in.mTitle, in.mMidiAssignmentManager, in.mBuilder);
                   },
                   kNoChildren});

    // Browser buttons, search bar, drop target and combo box.
    for (const char* name : {"editablebutton", "filteritem"})
        table.Add({name, [](const ComponentInputs& in) -> SmartComponent* {
                       return EditableButton::Create(in.mNode, in.mTitle, in.mBuilder);
                   }});
    table.Add({"smartsearchbar", [](const ComponentInputs& in) -> SmartComponent* {
                   return SmartSearchBar::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"droppresetcomponent", [](const ComponentInputs& in) -> SmartComponent* {
                   return DropPresetComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"browsercombobox", [](const ComponentInputs& in) -> SmartComponent* {
                   return BrowserCombobox::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    // Host-only widgets: plain components in the instrument slots.
    table.Add({"toolbar_midiconfig",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return NorvaneToolbarMidiConfig::Create(in.mTitle, in.mMidiAssignmentManager, in.mNode, in.mBuilder);
               },
               kSlot0Only});
    table.Add({"aboutpanel", MakeNamed<AboutPanel>(), kSlot0Only});
    table.Add({"presetbrowser",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetBrowser::Create(in.mNode, in.mTitle, in.mBuilder);
               },
               kSlot0Only});
    table.Add({"preset-viewer",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetInfoViewer::Create(in.mNode, in.mTitle, in.mBuilder);
               },
               kSlot0Only});
    table.Add({"browser_toolbar_preset",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return BrowserToolbarPreset::Create(in.mNode, in.mTitle, in.mBuilder, false);
               },
               kChildrenInSlot0Only});
    table.Add({"simple_browser_toolbar_preset",
               [](const ComponentInputs& in) -> SmartComponent* {
                   return BrowserToolbarPreset::Create(in.mNode, in.mTitle, in.mBuilder, true);
               },
               kChildrenInSlot0Only});
    for (const char* name : {"smartfilledcomponent", "smartfilledbank", "editablesmartfilledcomponent",
                             "filtercharacteristicsholder", "smartfilledicon"})
        table.Add({name, [](const ComponentInputs& in) -> SmartComponent* {
                       return SmartFilledComponent::Create(in.mNode, in.mTitle, in.mBuilder);
                   }});
    table.Add({"playlistcomponent", [](const ComponentInputs& in) -> SmartComponent* {
                   return PlaylistComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"presetbrowserresultlist", [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetBrowserResultList::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"presetbrowserresultlistheader", [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetBrowserResultListHeader::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    table.Add({"hollin_multipointenvelopeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return HollinMultiPointEnvelopEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"quillon_notecurveeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return QuillonNoteCurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"browsablevelocityeditor", [](const ComponentInputs& in) -> SmartComponent* {
                   return BrowsableVelocityEditor::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    // The legacy widgets of one product's instrument screens.
    // Their own rows, when built, stay; the legacy creator joins them later.
    for (const char* name : {"param-eq", "velocitycurveeditor"})
        if (!table.Find(name))
            table.Add({name, {}, 0});
    table.Find("param-eq")->mVestrinCreate = [](const ComponentInputs& in) -> SmartComponent* {
        return DeprecatedParamEQ::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    table.Find("velocitycurveeditor")->mVestrinCreate = [](const ComponentInputs& in) -> SmartComponent* {
        return DeprecatedVelocityCurveEditor::Create(in.mNode, in.mTitle, in.mBuilder);
    };
    ComponentElementRow saveMenu{"preset-save-popup", [](const ComponentInputs& in) -> SmartComponent* {
                                     return PresetSavePopup::Create(in.mNode, in.mTitle, in.mBuilder);
                                 }};
    saveMenu.mVestrinBlank = true;
    table.Add(std::move(saveMenu));
    // Preset name fields and the part rows of multi presets.
    table.Add({"presetloader", [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetLoaderComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    table.Add({"presetmultiloader", [](const ComponentInputs& in) -> SmartComponent* {
                   return PresetMultiLoaderComponent::Create(in.mNode, in.mTitle, in.mBuilder);
               }});
    return table;
}

ActionElementTable StandardActionTable()
{
    ActionElementTable table;
    ActionElementRow connect{"connect"};
    connect.mConnect = [](XmlNode* element, UIBuilder& builder) { builder.BuildConnectNode(element); };
    table.Add(std::move(connect));
    ActionElementRow multiConnect{"multi_connect"};
    multiConnect.mConnect = [](XmlNode* element, UIBuilder& builder) { builder.BuildMultiConnectNode(element); };
    table.Add(std::move(multiConnect));

    table.Add({"signal_dispatcher", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return SignalDispatcher::Create(in.mNode, in.mTitle, in.mContext);
               }});

    // Behaviours that follow and write parameters.
    table.Add({"data_dispatcher", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return DataDispatcher::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"linkedcompparamdispatcher", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return LinkedComponentParamDispatcher::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"modulationmanager", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ModulationManager::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"view_linked", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ViewLinked::Create(in.mNode, in.mTitle, in.mBuilder.GetControllerPresetManager(),
                                             in.mContext);
               }});
    table.Add({"view_linked_controlled", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ViewLinkedControlled::Create(in.mNode, in.mTitle, in.mBuilder.GetControllerPresetManager(),
                                                       in.mContext);
               }});
    table.Add({"localpresetmanager", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return LocalPresetManager::Create(in.mNode, in.mTitle, in.mContext, in.mBuilder.GetRootView());
               }});
    table.Add({"discrete_signal_converter", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return in.mBuilder.BuildDiscreteConverterNode(in.mNode, in.mTitle, false);
               }});
    table.Add({"discrete_param_converter", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return in.mBuilder.BuildDiscreteConverterNode(in.mNode, in.mTitle, true);
               }});

    // Blocks of parameters, voice groups, copy and paste, exclusive choices, placement.
    table.Add({"param_block_selector", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ParamBlockSelector::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"groupvoicemanager", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return GroupVoiceManager::Create(in.mNode, in.mTitle, in.mPresetManager, in.mContext);
               }});
    table.Add({"param_copier", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ParamCopier::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"exclusive_combobox", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ExclusiveComboboxValue::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"positionner", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return Positionner::Create(in.mNode, in.mTitle, in.mContext);
               }});

    // Behaviours that follow the mouse, the visibility of components or a clock.
    table.Add({"mouse_dispatcher", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return MouseDispatcher::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"multicomponentlistener", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return MultiComponentListener::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"knob-mover",
               [](const ActionInputs& in) -> ISmartComponentListener* {
                   return KnobMover::Create(in.mNode, in.mTitle, in.mComponent, in.mContext);
               },
               kNeedsComponent});
    table.Add({"function-generator", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return FunctionGenerator::Create(in.mNode, in.mTitle, in.mContext);
               }});

    table.Add({"click_and_drag_selector", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ClickAndDragSelector::Create(in.mNode, in.mTitle, in.mBuilder);
               }});

    table.Add({"tabbed_group", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return CreateTabbedGroup(in.mNode, in.mTitle, in.mBuilder, false);
               }});
    table.Add({"resizable_tabbed_group", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return CreateResizableTabbedGroup(in.mNode, in.mTitle, in.mBuilder);
               }});
    ActionElementRow sliding{"sliding_tabbed_group", [](const ActionInputs& in) -> ISmartComponentListener* {
                                 return CreateTabbedGroup(in.mNode, in.mTitle, in.mBuilder, true);
                             }};
    sliding.mVestrinName = "tabbed_group";
    table.Add(std::move(sliding));

    // Layouts and animators.
    table.Add({"layout",
               [](const ActionInputs& in) -> ISmartComponentListener* {
                   return Layout::Create(in.mNode, in.mTitle, in.mContext);
               },
               kLayoutAction});
    table.Add({"animated-layout",
               [](const ActionInputs& in) -> ISmartComponentListener* {
                   return AnimatedLayout::Create(in.mNode, in.mTitle, in.mContext);
               },
               kLayoutAction});
    table.Add({"component-animator", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ComponentAnimator::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"ms-component-animator", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return MultipleStepComponentAnimator::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"component-flasher", [](const ActionInputs& in) -> ISmartComponentListener* {
                   return ComponentFlasher::Create(in.mNode, in.mTitle, in.mContext);
               }});
    table.Add({"animation",
               [](const ActionInputs& in) -> ISmartComponentListener* {
                   return Animation::Create(in.mNode, in.mTitle, in.mComponent, in.mContext);
               },
               kNeedsComponent});
    return table;
}

SharedComponentTable StandardSharedComponentTable()
{
    SharedComponentTable table;
    table.Add({"text_tooltip", [](XmlNode* element, UIBuilder& builder) { builder.BuildTextTooltipNode(element); }});
    table.Add(
        {"messagemanager", [](XmlNode* element, UIBuilder& builder) { builder.BuildMessageManagerNode(element); }});
    table.Add({"dialog_midi_assign",
               [](XmlNode* element, UIBuilder& builder) { builder.BuildMidiAssignDialogNode(element); }});
    table.Add(
        {"color_selector", [](XmlNode* element, UIBuilder& builder) { builder.BuildColorSelectorNode(element); }});
    table.Add(
        {"debugtoolbar", [](XmlNode* element, UIBuilder& builder) { builder.GetContext().mShowDebugToolbar = true; }});
    table.Add({"predefined-style", [](XmlNode* element, UIBuilder& builder) { builder.AddPredefinedStyle(element); }});
    return table;
}

SharedComponentCreators StandardSharedComponentCreators()
{
    SharedComponentCreators creators;
    creators.mTextTooltip = MakeTextTooltip;
    creators.mMessageManager = MakeSharedMessageManager;
    creators.mMidiAssignDialog = [](IMidiAssignmentManager* manager, IParameterControllerGenerator* generator,
                                    const std::vector<int32_t>& ids) -> std::unique_ptr<SmartComponent> {
        return std::make_unique<ParamMidiAssignDialog>(manager, generator,
                                                       std::vector<uint32_t>(ids.begin(), ids.end()));
    };
    creators.mColorSelector = [] {
        auto selector = std::make_shared<ColorSelector>();
        selector->SetColours({{0xFFFF0000u, "MyColor"}});
        selector->Open();
        return selector;
    };
    return creators;
}

void KeepAsMissingSamplePopup(SmartComponent& component, UIBuilder& builder)
{
    builder.SetMissingSamplePopup(&component);
}

void UseAsLogOutputView(SmartComponent& component, UIBuilder& builder)
{
    // The view leaves the logger itself when it goes.
    if (auto* output = dynamic_cast<CLog::Output*>(&component))
        CLog::GetInstance().SetOutput(output);
}

bool IsHostOnlyComponentName(const std::string& name)
{
    return name == "Smart_preset_browser" || name == "Toolbar_Preset_Lib" || name == "Toolbar_MidiConfig_AssignOn";
}

} // namespace Norvane::JuceNorvaneLib::DeclarativeUI
