#pragma once
// The named values of a preset, shared between copies until one of them
// changes: every instance that loads the same preset (the initial preset, a
// preset read once per process) holds one map of its thousands of values
// instead of a copy each. Reading never copies; every change goes through
// Edit or one of the changing members, which first gives this copy a map of
// its own. Iterators only read.
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Norvane::JuceNorvaneLib {

template <typename V>
class SharedValueMap {
  public:
    using Map = std::map<std::string, V>;
    using key_type = typename Map::key_type;
    using mapped_type = typename Map::mapped_type;
    using value_type = typename Map::value_type;
    using size_type = typename Map::size_type;
    using const_iterator = typename Map::const_iterator;
    using iterator = const_iterator;

    SharedValueMap() = default;
    SharedValueMap(const Map& map) : mMap(std::make_shared<Map>(map)) {}
    SharedValueMap(Map&& map) : mMap(std::make_shared<Map>(std::move(map))) {}
    SharedValueMap(std::initializer_list<value_type> values) : mMap(std::make_shared<Map>(values)) {}
    SharedValueMap& operator=(const Map& map)
    {
        mMap = std::make_shared<Map>(map);
        return *this;
    }
    SharedValueMap& operator=(Map&& map)
    {
        mMap = std::make_shared<Map>(std::move(map));
        return *this;
    }
    SharedValueMap& operator=(std::initializer_list<value_type> values)
    {
        mMap = std::make_shared<Map>(values);
        return *this;
    }

    const Map& Read() const { return mMap ? *mMap : Empty(); }
    operator const Map&() const { return Read(); }
    // This copy's own map, to change.
    Map& Edit()
    {
        if (!mMap)
            mMap = std::make_shared<Map>();
        else if (mMap.use_count() > 1)
            mMap = std::make_shared<Map>(*mMap);
        return *mMap;
    }

    const_iterator begin() const { return Read().begin(); }
    const_iterator end() const { return Read().end(); }
    const_iterator cbegin() const { return Read().cbegin(); }
    const_iterator cend() const { return Read().cend(); }
    const_iterator find(const std::string& key) const { return Read().find(key); }
    size_type count(const std::string& key) const { return Read().count(key); }
    bool contains(const std::string& key) const { return Read().count(key) != 0; }
    const V& at(const std::string& key) const { return Read().at(key); }
    size_type size() const { return mMap ? mMap->size() : 0; }
    bool empty() const { return !mMap || mMap->empty(); }

    V& operator[](const std::string& key) { return Edit()[key]; }
    V& operator[](std::string&& key) { return Edit()[std::move(key)]; }
    template <typename... Args> std::pair<const_iterator, bool> emplace(Args&&... args)
    {
        return Edit().emplace(std::forward<Args>(args)...);
    }
    template <typename... Args> decltype(auto) insert(Args&&... args)
    {
        return Edit().insert(std::forward<Args>(args)...);
    }
    template <typename M> std::pair<const_iterator, bool> insert_or_assign(const std::string& key, M&& value)
    {
        return Edit().insert_or_assign(key, std::forward<M>(value));
    }
    size_type erase(const std::string& key)
    {
        if (!contains(key))
            return 0;
        return Edit().erase(key);
    }
    // The position may be one of a map shared with other copies: the entry is
    // found again by its name in this copy's own.
    const_iterator erase(const_iterator position)
    {
        if (mMap && mMap.use_count() == 1)
            return mMap->erase(position);
        const std::string key = position->first;
        Map& own = Edit();
        return own.erase(own.find(key));
    }
    void clear()
    {
        if (mMap && mMap.use_count() == 1)
            mMap->clear();
        else
            mMap.reset();
    }
    void swap(SharedValueMap& other) noexcept { mMap.swap(other.mMap); }

    bool operator==(const SharedValueMap& other) const { return mMap == other.mMap || Read() == other.Read(); }
    bool operator==(const Map& other) const { return Read() == other; }

  private:
    static const Map& Empty()
    {
        static const Map empty;
        return empty;
    }

    std::shared_ptr<Map> mMap;
};

} // namespace Norvane::JuceNorvaneLib
