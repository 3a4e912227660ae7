// Reading a flowsheet file: the components, model and feeds at the top, then each block as a case file of one
// block gives it, its inlets and heat inlets by stream name, and the streams joined: each stream has one
// producer (a feed of the flowsheet or a block's outlet) and at most one consumer.
#include <algorithm>
#include <map>

#include "services/standin.h"
#include "solver/case_limits.h"
#include "solver/case_reader_parts.h"

namespace kolven::solver {
namespace {

std::string in_quotes(const std::string &s) {
    return "\"" + s + "\"";
}

std::string numbered(const std::string &key, std::size_t i) {
    return key + "[" + std::to_string(i + 1) + "]";
}

}  // namespace

FlowsheetCase CaseReader::read_flowsheet(const toml::table &root) {
    only_keys(root, "",
              {"flowsheet", "model", "components", "free_water", "define_component", "interaction", "feeds",
               "heat_inlets", "estimates", "blocks", "solver"});
    FlowsheetCase f;
    f.file = file_;
    f.name = name(*required(root, "", "flowsheet"), "flowsheet", max_block_name);
    Case shared;
    shared.file = file_;
    model_and_components(root, shared);
    solver(root, shared);
    f.solver = shared.solver;
    feeds(root, shared);
    heat_inlets(root, shared);
    if (const toml::node *n = root.get("estimates")) {
        const toml::array *a = n->as_array();
        if (!a || a->empty() || !a->is_array_of_tables()) fail("estimates", "expected [[estimates]] tables");
        for (std::size_t i = 0; i < a->size(); ++i) {
            f.estimates.push_back(feed(*a->get(i)->as_table(), numbered("estimates", i), shared));
            if (static_cast<int>(f.estimates.back().attributes.size()) != shared.attribute_count)
                fail(numbered("estimates", i) + ".attributes", "give as many attribute values as the feeds");
        }
    }

    const toml::node *n = required(root, "", "blocks");
    const toml::array *a = n->as_array();
    if (!a || a->empty() || !a->is_array_of_tables())
        fail("blocks", "expected one or more [[blocks]] tables, each a flash block");
    for (std::size_t i = 0; i < a->size(); ++i) {
        at_ = numbered("blocks", i);
        f.blocks.push_back(flowsheet_block(*a->get(i)->as_table(), shared));
        at_.clear();
        for (std::size_t b = 0; b + 1 < f.blocks.size(); ++b)
            if (f.blocks[b].block_name == f.blocks.back().block_name)
                fail(numbered("blocks", i) + ".block",
                     "block name " + in_quotes(f.blocks.back().block_name) + " is used twice");
    }
    link_streams(shared, f);
    flow_order(f);  // a loop with no estimate is an error of the file
    check_block_limits(shared);
    // The host's stream area holds every stream of the flowsheet once: each a stream vector of the component
    // slots, five state values and the attributes, each heat stream one word.
    const std::vector<StreamRoute> routes = stream_routes(f);
    int64_t words = 0;
    for (const StreamRoute &r : routes)
        words += r.heat ? 1 : static_cast<int64_t>(shared.components.size()) + 5 + shared.attribute_count;
    if (words > standin::stream_storage_words())
        fail("blocks", std::to_string(routes.size()) + " streams need " + std::to_string(words) +
                           " words; the host's storage holds " + std::to_string(standin::stream_storage_words()));
    return f;
}

Case CaseReader::flowsheet_block(const toml::table &t, const Case &shared) {
    only_keys(t, "",
              {"block", "model", "components", "flash", "xvfopt", "outlets", "specifications", "inlets", "heat_inlets",
               "scales", "fix"});
    Case c = shared;
    c.feeds.clear();
    c.heat_inlets.clear();
    c.block_name = name(*required(t, "", "block"), "block", max_block_name);
    // One model and one component list per flowsheet: a block may repeat them, but not change them.
    if (t.contains("model")) {
        Case own;
        model_and_components(t, own);
        if (own.model != shared.model) fail("model", "the block's model differs from the flowsheet's");
    }
    if (t.contains("components")) {
        Case own;
        own.defined_components = shared.defined_components;
        components(t, own);
        if (own.components != shared.components)
            fail("components",
                 "the block's components differ from the flowsheet's (one component list, in one order, per "
                 "flowsheet)");
    }
    block_keys(t, c);
    const toml::array *inlets = required(t, "", "inlets")->as_array();
    if (!inlets || inlets->empty()) fail("inlets", "expected a list of the block's inlet stream names");
    for (std::size_t k = 0; k < inlets->size(); ++k) {
        Feed feed;
        feed.name = name(*inlets->get(k), numbered("inlets", k), max_stream_name);
        c.feeds.push_back(feed);
    }
    if (const toml::node *h = t.get("heat_inlets")) {
        const toml::array *list = h->as_array();
        if (!list) fail("heat_inlets", "expected a list of the block's inlet heat stream names");
        for (std::size_t k = 0; k < list->size(); ++k) {
            HeatStream heat;
            heat.name = name(*list->get(k), numbered("heat_inlets", k), max_stream_name);
            c.heat_inlets.push_back(heat);
        }
    }
    scales(t, c);
    fixed(t, c);
    return c;
}

void CaseReader::link_streams(const Case &shared, FlowsheetCase &f) {
    // Producers: the flowsheet's feeds, then each block's outlets.
    struct Producer {
        std::optional<int> block;  // none: a feed of the flowsheet
        std::string key;
    };
    std::map<std::string, Producer> material, heat;
    for (std::size_t k = 0; k < shared.feeds.size(); ++k)
        material[shared.feeds[k].name] = {std::nullopt, numbered("feeds", k) + ".name"};
    for (std::size_t k = 0; k < shared.heat_inlets.size(); ++k) {
        const std::string &h = shared.heat_inlets[k].name;
        if (material.count(h))
            fail(numbered("heat_inlets", k) + ".name", "stream name " + in_quotes(h) + " is used twice");
        heat[h] = {std::nullopt, numbered("heat_inlets", k) + ".name"};
    }
    auto producer_text = [&](const Producer &p) {
        return p.block ? "an outlet of block " + in_quotes(f.blocks[static_cast<std::size_t>(*p.block)].block_name)
                       : std::string("a feed of the flowsheet");
    };
    auto produce = [&](std::map<std::string, Producer> &streams, std::map<std::string, Producer> &others,
                       const std::string &stream, int b, const std::string &key) {
        if (others.count(stream))
            fail(key, "stream name " + in_quotes(stream) + " is used for a material and a heat stream");
        auto it = streams.find(stream);
        if (it != streams.end())
            fail(key, "stream " + in_quotes(stream) + " has two producers: it is " + producer_text(it->second) +
                          " and an outlet of block " + in_quotes(f.blocks[static_cast<std::size_t>(b)].block_name));
        streams[stream] = {b, key};
    };
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        const Case &c = f.blocks[b];
        const std::string at = numbered("blocks", b);
        for (std::size_t j = 0; j < c.outlets.size(); ++j)
            produce(material, heat, c.outlets[j], static_cast<int>(b), numbered(at + ".outlets.streams", j));
        if (c.heat_outlet) produce(heat, material, *c.heat_outlet, static_cast<int>(b), at + ".outlets.heat");
    }

    // Consumers: each stream goes into one block at most; a feed's values go with it.
    std::map<std::string, std::size_t> consumed;
    auto consume = [&](const std::map<std::string, Producer> &streams, const std::string &stream, std::size_t b,
                       const std::string &key, bool is_heat) -> const Producer & {
        auto it = streams.find(stream);
        if (it == streams.end())
            fail(key, std::string(is_heat ? "heat stream " : "stream ") + in_quotes(stream) +
                          " has no producer: it is neither a feed of the flowsheet nor an outlet of a block");
        const std::string id = (is_heat ? "heat:" : "") + stream;
        if (auto seen = consumed.find(id); seen != consumed.end())
            fail(key, "stream " + in_quotes(stream) + " has two consumers: blocks " +
                          in_quotes(f.blocks[seen->second].block_name) + " and " + in_quotes(f.blocks[b].block_name) +
                          " (a stream goes into one block)");
        consumed[id] = b;
        return it->second;
    };
    // An inlet from a block is marked connected; one from a feed of the flowsheet takes the feed's values.
    auto take_inlets = [&](auto &inlets, const auto &feeds, const std::map<std::string, Producer> &streams,
                           std::size_t b, const std::string &key, bool is_heat) {
        for (std::size_t k = 0; k < inlets.size(); ++k) {
            if (consume(streams, inlets[k].name, b, numbered(key, k), is_heat).block) {
                inlets[k].connected = true;
            } else {
                const auto feed =
                    std::find_if(feeds.begin(), feeds.end(), [&](const auto &s) { return s.name == inlets[k].name; });
                inlets[k] = *feed;
            }
        }
    };
    for (std::size_t b = 0; b < f.blocks.size(); ++b) {
        Case &c = f.blocks[b];
        const std::string at = numbered("blocks", b);
        take_inlets(c.feeds, shared.feeds, material, b, at + ".inlets", false);
        take_inlets(c.heat_inlets, shared.heat_inlets, heat, b, at + ".heat_inlets", true);
    }
    for (const auto &[stream, p] : material)
        if (!p.block && !consumed.count(stream))
            fail(p.key, "feed " + in_quotes(stream) + " is not an inlet of any block");
    for (const auto &[stream, p] : heat)
        if (!p.block && !consumed.count("heat:" + stream))
            fail(p.key, "heat stream " + in_quotes(stream) + " is not an inlet of any block");
    for (std::size_t k = 0; k < f.estimates.size(); ++k) {
        const std::string &stream = f.estimates[k].name;
        auto it = material.find(stream);
        if (it == material.end() || !it->second.block || !consumed.count(stream))
            fail(numbered("estimates", k) + ".name",
                 "no stream from one block to another is named " + in_quotes(stream) +
                     " (an estimate starts a connecting stream that closes a loop)");
    }
}

}  // namespace kolven::solver
