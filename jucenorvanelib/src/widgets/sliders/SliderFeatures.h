#pragma once
// Composition of slider classes from a visual base and behaviour features.
//
// A feature is a class template With<Name><Derived> deriving from
// SliderFeature<With<Name><Derived>, Derived>; it reaches the composed slider
// through GetSlider(). It implements any of the hooks below; a hook it lacks
// behaves as the default:
//   Init(node, name, builder, params)            (each feature takes what it needs of these)
//   Paint(juce::Graphics&)                       nothing
//   OnMouseEvent(kind, event, int& paramId)      false (true: consumed)
//   GetCustomSensitivity(event, paramId)         1000 (no opinion)
//   ComputeValue(start, offset, paramId)         -1 (no opinion)
//   UpdateViewFromModel(paramId)                 nothing
//   OnGhostValue(paramId, value)                 nothing
//   GetTooltipText()                             empty
//   UpdateAfterChildrenLoading()                 nothing (after the builder gave
//                                                the common component attributes)
// SliderComposer<Derived, Base, Features...> forwards each extension point of
// the slider to the base and to the features, in the order of the list, with
// the combination rule written beside each override.
//
// A composed class is declared with NV_COMPOSED_SLIDER(Tag, Base, Features...):
// the family tag carries the skin "type", the base the skin "view". Composed
// classes are instantiated once each, in the source of their visual base's
// composed list; this header stays out of widely included headers.
//
// Message thread only.
#include "DeclarativeUI/ParametersAttributes.h"
#include "widgets/sliders/ISlider.h"

#include <sstream>
#include <string>
#include <string_view>

namespace Norvane::JuceNorvaneLib {

template <typename Feature, typename Derived> class SliderFeature {
  public:
    Derived& GetSlider() { return static_cast<Derived&>(*this); }
    const Derived& GetSlider() const { return static_cast<const Derived&>(*this); }
};

// Everything a feature's Init may take.
struct SliderFeatureInit {
    const DeclarativeUI::XmlNode* mNode;
    const std::string& mName;
    DeclarativeUI::UIBuilder& mBuilder;
    const DeclarativeUI::ParametersAttributes& mParams;
};

namespace SliderComposition {

inline constexpr float kNoSensitivity = 1000.0f;
inline constexpr float kNoValue = -1.0f;

template <typename F>
concept HasInit4 = requires(F& f, const SliderFeatureInit& in)
{
    f.Init(in.mNode, in.mName, in.mBuilder, in.mParams);
};
template <typename F>
concept HasInit1 = requires(F& f, const DeclarativeUI::XmlNode* node)
{
    f.Init(node);
};
template <typename F>
concept HasInitNodeBuilder = requires(F& f, const DeclarativeUI::XmlNode* node, DeclarativeUI::UIBuilder& b)
{
    f.Init(node, b);
};
template <typename F>
concept HasPaint = requires(F& f, juce::Graphics& g)
{
    f.Paint(g);
};
template <typename F>
concept HasMouse = requires(F& f, SliderMouseEventKind k, const juce::MouseEvent& e, int32_t& id)
{
    {
        f.OnMouseEvent(k, e, id)
        } -> std::convertible_to<bool>;
};
template <typename F>
concept HasSensitivity = requires(F& f, const juce::MouseEvent& e, int32_t id)
{
    {
        f.GetCustomSensitivity(e, id)
        } -> std::convertible_to<float>;
};
template <typename F>
concept HasComputeValue = requires(F& f, float start, float offset, int32_t id)
{
    {
        f.ComputeValue(start, offset, id)
        } -> std::convertible_to<float>;
};
template <typename F>
concept HasUpdate = requires(F& f, int32_t id)
{
    f.UpdateViewFromModel(id);
};
template <typename F>
concept HasGhost = requires(F& f, int32_t id, float v)
{
    f.OnGhostValue(id, v);
};
template <typename F>
concept HasAfterLoading = requires(F& f)
{
    f.UpdateAfterChildrenLoading();
};
template <typename F>
concept HasTooltip = requires(F& f)
{
    {
        f.GetTooltipText()
        } -> std::convertible_to<std::string>;
};

} // namespace SliderComposition

template <typename Derived, typename Base, template <typename> class... Features>
class SliderComposer : public Base, public Features<Derived>... {
  public:
    static constexpr std::string_view ViewName = Base::ViewName;

    // The visual base's constructor arguments; the features start default-constructed.
    template <typename... A> explicit SliderComposer(A&&... args) : Base(std::forward<A>(args)...) {}
    ~SliderComposer() override = default;

    // Every feature's Init, in order (the creator calls it once).
    void InitFeatures(const SliderFeatureInit& in) { (InitOne<Features<Derived>>(in), ...); }

    // The base when mPaintBase; then every feature, later ones on top.
    void PaintComponent(juce::Graphics& g) override
    {
        if (mPaintBase)
            Base::PaintComponent(g);
        (PaintOne<Features<Derived>>(g), ...);
    }

    // The first feature that consumes the event wins; the base is asked last.
    bool InterceptMouseEvent(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId) override
    {
        bool consumed = false;
        ((consumed = consumed || MouseOne<Features<Derived>>(kind, event, paramId)), ...);
        return consumed || Base::InterceptMouseEvent(kind, event, paramId);
    }

    // The first answer other than 1000 wins; else the base's.
    float GetCustomSensitivity(const juce::MouseEvent& event, int32_t paramId) override
    {
        float result = SliderComposition::kNoSensitivity;
        ((result =
              result == SliderComposition::kNoSensitivity ? SensitivityOne<Features<Derived>>(event, paramId) : result),
         ...);
        if (result != SliderComposition::kNoSensitivity && !std::isnan(result))
            return result;
        return Base::GetCustomSensitivity(event, paramId);
    }

    // The feature's value unless it answers -1; else start + offset.
    float ComputeDraggedValue(float startValue, float offset, int32_t paramId) override
    {
        float result = SliderComposition::kNoValue;
        ((result = result == SliderComposition::kNoValue ? ValueOne<Features<Derived>>(startValue, offset, paramId)
                                                         : result),
         ...);
        if (result == SliderComposition::kNoValue || std::isnan(result))
            return Base::ComputeDraggedValue(startValue, offset, paramId);
        return result;
    }

    // The base first, then every feature.
    void UpdateViewFromModel(int32_t paramId) override
    {
        Base::UpdateViewFromModel(paramId);
        (UpdateOne<Features<Derived>>(paramId), ...);
    }

    void SetGhostValue(int32_t paramId, float value) override
    {
        Base::SetGhostValue(paramId, value);
        (GhostOne<Features<Derived>>(paramId, value), ...);
    }

    // The standard text when shown, then the features' non-empty texts, joined by ", ".
    std::string GetTooltipText() override
    {
        std::ostringstream text;
        if (mShowStandardTooltip)
            text << Base::GetTooltipText();
        (TooltipOne<Features<Derived>>(text), ...);
        return text.str();
    }

    // The base first, then the features that build on the common attributes.
    void UpdateAfterChildrenLoading() override
    {
        Base::UpdateAfterChildrenLoading();
        (LoadedOne<Features<Derived>>(), ...);
    }

    bool mPaintBase = true;
    bool mShowStandardTooltip = true;

  private:
    template <typename F> void InitOne(const SliderFeatureInit& in)
    {
        F& feature = *this;
        if constexpr (SliderComposition::HasInit4<F>)
            feature.F::Init(in.mNode, in.mName, in.mBuilder, in.mParams);
        else if constexpr (SliderComposition::HasInitNodeBuilder<F>)
            feature.F::Init(in.mNode, in.mBuilder);
        else if constexpr (SliderComposition::HasInit1<F>)
            feature.F::Init(in.mNode);
    }
    template <typename F> void PaintOne(juce::Graphics& g)
    {
        if constexpr (SliderComposition::HasPaint<F>)
            static_cast<F&>(*this).F::Paint(g);
    }
    template <typename F> bool MouseOne(SliderMouseEventKind kind, const juce::MouseEvent& event, int32_t& paramId)
    {
        if constexpr (SliderComposition::HasMouse<F>)
            return static_cast<F&>(*this).F::OnMouseEvent(kind, event, paramId);
        return false;
    }
    template <typename F> float SensitivityOne(const juce::MouseEvent& event, int32_t paramId)
    {
        if constexpr (SliderComposition::HasSensitivity<F>)
            return static_cast<F&>(*this).F::GetCustomSensitivity(event, paramId);
        return SliderComposition::kNoSensitivity;
    }
    template <typename F> float ValueOne(float startValue, float offset, int32_t paramId)
    {
        if constexpr (SliderComposition::HasComputeValue<F>)
            return static_cast<F&>(*this).F::ComputeValue(startValue, offset, paramId);
        return SliderComposition::kNoValue;
    }
    template <typename F> void UpdateOne(int32_t paramId)
    {
        if constexpr (SliderComposition::HasUpdate<F>)
            static_cast<F&>(*this).F::UpdateViewFromModel(paramId);
    }
    template <typename F> void GhostOne(int32_t paramId, float value)
    {
        if constexpr (SliderComposition::HasGhost<F>)
            static_cast<F&>(*this).F::OnGhostValue(paramId, value);
    }
    template <typename F> void LoadedOne()
    {
        if constexpr (SliderComposition::HasAfterLoading<F>)
            static_cast<F&>(*this).F::UpdateAfterChildrenLoading();
    }
    template <typename F> void TooltipOne(std::ostringstream& text)
    {
        if constexpr (SliderComposition::HasTooltip<F>) {
            const std::string piece = static_cast<F&>(*this).F::GetTooltipText();
            if (piece.empty())
                return;
            if (text.tellp() > 0)
                text << ", ";
            text << piece;
        }
    }
};

// A composed slider class: Tag##Base, the base's view name and the tag's type name.
#define NV_COMPOSED_SLIDER(Tag, Base, ...)                                                                             \
    class Tag##Base : public ::Norvane::JuceNorvaneLib::SliderComposer<Tag##Base, Base, __VA_ARGS__>, public Tag {     \
      public:                                                                                                          \
        using ::Norvane::JuceNorvaneLib::SliderComposer<Tag##Base, Base, __VA_ARGS__>::SliderComposer;                 \
        using Tag::TypeName;                                                                                           \
        using ::Norvane::JuceNorvaneLib::SliderComposer<Tag##Base, Base, __VA_ARGS__>::ViewName;                       \
    }

} // namespace Norvane::JuceNorvaneLib
