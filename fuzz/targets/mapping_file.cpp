// The mapping file of the macro knobs, read against the shipped content
// files as the controller does at start-up.
#include "FuzzSupport.h"
#include "NorvaneProcessor/ContentLoader.h"
#include "Params/InstrumentParamDescProxy.h"
#include "Params/ParamMappingMgr.h"
#include "Product/ProductTable.h"
#include "Resources.h"

#include <boost/filesystem.hpp>

using namespace Norvane::WrapperLib;

namespace {

void LoadShippedContent()
{
    const std::string resources = Norvane::Fuzz::ShippedResources();
    ContentLoader(0, {}).Load(resources + "polyvault2_vst3.xml", "");
    for (const int32_t id : {26, 27})
        ContentLoader(static_cast<uint32_t>(id), {}).Load(resources + GetProductLabel(id) + ".xml", "");
    // The mapping file is looked for in the resources folder.
    const std::string folder = Norvane::Fuzz::ScratchFolder() + "resources/";
    boost::filesystem::create_directories(folder);
    Norvane::Resources::GetInstance().SetResourcesFolder(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Norvane::Fuzz::Prepare();
    static const bool loaded = (LoadShippedContent(), true);
    (void)loaded;
    Norvane::Fuzz::WriteInput("resources/mapping.pref.xml", data, size);
    InstrumentParamDescProxy proxy;
    ParamMappingMgr mapping(nullptr, &proxy);
    if (mapping.LoadConfig())
        for (const MappingFamily& family : mapping.GetMappingFamilies())
            for (const MappingPage& page : family.mPages)
                for (const MappingDestination& destination : page)
                    (void)destination.mName.size();
    mapping.Terminate();
    return 0;
}
