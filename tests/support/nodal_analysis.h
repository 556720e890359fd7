// A position of a build solved as a circuit, the tests' independent working of what the model
// evaluates divider by divider: every part a resistor between two nodes (a joined pair two
// resistors, in series through a node of their own or side by side), the node voltages from
// the conductance matrix by Gaussian elimination with partial pivoting, in long double so
// that the deepest codes of a relay build keep their figures.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "model/build.h"

namespace attenuator::testing {

class Circuit {
  public:
    // Node 0 is ground; nodes are numbered as they are added.
    std::size_t add_node() { return node_count_++; }

    // Returns the resistor's index, in the order they are added.
    std::size_t add_resistor(std::size_t a, std::size_t b, double ohms) {
        resistors_.push_back({a, b, ohms});
        return resistors_.size() - 1;
    }

    // Ties node to ground by a wire.
    void ground(std::size_t node) { grounded_.push_back(node); }

    // The voltages of every node (ground 0) with `driven` held at `volts` (ground for 0 V)
    // and `injected` amperes flowing into node `fed`.
    std::vector<double> solve(std::size_t driven, double volts, std::size_t fed,
                              double injected) const {
        const std::size_t n = node_count_;
        std::vector<std::vector<long double>> a(n, std::vector<long double>(n + 1, 0.0L));
        for (const Resistor& r : resistors_) {
            const long double g = 1.0L / r.ohms;
            a[r.a][r.a] += g;
            a[r.b][r.b] += g;
            a[r.a][r.b] -= g;
            a[r.b][r.a] -= g;
        }
        a[fed][n] += injected;
        std::vector<std::size_t> fixed_nodes = grounded_;
        fixed_nodes.insert(fixed_nodes.end(), {std::size_t{0}, driven});
        for (const std::size_t fixed : fixed_nodes) {
            std::fill(a[fixed].begin(), a[fixed].end(), 0.0L);
            a[fixed][fixed] = 1.0L;
            a[fixed][n] = fixed == driven ? volts : 0.0;
        }
        for (std::size_t col = 0; col < n; ++col) {
            std::size_t pivot = col;
            for (std::size_t row = col + 1; row < n; ++row) {
                if (std::fabs(a[row][col]) > std::fabs(a[pivot][col])) {
                    pivot = row;
                }
            }
            std::swap(a[col], a[pivot]);
            for (std::size_t row = 0; row < n; ++row) {
                if (row != col && a[row][col] != 0.0) {
                    const long double f = a[row][col] / a[col][col];
                    for (std::size_t k = col; k <= n; ++k) {
                        a[row][k] -= f * a[col][k];
                    }
                }
            }
        }
        std::vector<double> v(n);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = static_cast<double>(a[i][n] / a[i][i]);
        }
        return v;
    }

    // The current from node `from` into the resistors at it, given the node voltages.
    double current_out_of(std::size_t from, const std::vector<double>& v) const {
        double current = 0.0;
        for (const Resistor& r : resistors_) {
            if (r.a == from) {
                current += (v[r.a] - v[r.b]) / r.ohms;
            } else if (r.b == from) {
                current += (v[r.b] - v[r.a]) / r.ohms;
            }
        }
        return current;
    }

    // The power in resistor `index` (as add_resistor returned it), given the node voltages.
    double power_in(std::size_t index, const std::vector<double>& v) const {
        const Resistor& r = resistors_[index];
        const long double across = static_cast<long double>(v[r.a]) - v[r.b];
        return static_cast<double>(across * across / r.ohms);
    }

  private:
    struct Resistor {
        std::size_t a;
        std::size_t b;
        double ohms;
    };
    std::size_t node_count_ = 1;
    std::vector<Resistor> resistors_;
    std::vector<std::size_t> grounded_;
};

// A part of the build between nodes a and b; returns the circuit's indices of its pieces
// (the second the same as the first for a single part).
inline std::pair<std::size_t, std::size_t> add_part(Circuit& circuit,
                                                    const model::Resistor& resistor, std::size_t a,
                                                    std::size_t b) {
    switch (resistor.join) {
        case model::Join::single: {
            const std::size_t only = circuit.add_resistor(a, b, resistor.first);
            return {only, only};
        }
        case model::Join::series: {
            const std::size_t middle = circuit.add_node();
            const std::size_t first = circuit.add_resistor(a, middle, resistor.first);
            return {first, circuit.add_resistor(middle, b, resistor.second)};
        }
        case model::Join::parallel: {
            const std::size_t first = circuit.add_resistor(a, b, resistor.first);
            return {first, circuit.add_resistor(a, b, resistor.second)};
        }
    }
    return {0, 0};
}

// The position of build as a circuit: the circuit, its input node, the node at the wiper
// load, and for every part of the build its pieces' indices in the circuit (none for the
// parts the position does not use).
struct PositionCircuit {
    Circuit circuit;
    std::size_t input = 0;
    std::size_t output = 0;
    std::vector<std::optional<std::pair<std::size_t, std::size_t>>> pieces;
};

inline PositionCircuit position_circuit(const model::Build& build,
                                        const model::Position& position) {
    PositionCircuit made;
    made.pieces.resize(build.parts.size());
    Circuit& circuit = made.circuit;
    made.input = circuit.add_node();
    std::size_t node = made.input;
    for (const model::Section& section : position.sections) {
        for (const std::size_t index : section.series) {
            const std::size_t next = circuit.add_node();
            made.pieces[index] = add_part(circuit, build.parts[index].resistor, node, next);
            node = next;
        }
        if (section.shunt) {
            made.pieces[*section.shunt] =
                add_part(circuit, build.parts[*section.shunt].resistor, node, 0);
        }
    }
    circuit.add_resistor(node, 0, build.load);
    if (position.grounded) {
        circuit.ground(node);
    }
    made.output = node;
    return made;
}

// The power in every piece of every part of build (as model::PiecePowers orders them) with
// the position's input held at level volts.
inline std::vector<std::array<double, 2>> solve_piece_powers(const model::Build& build,
                                                             const model::Position& position,
                                                             double level) {
    const PositionCircuit made = position_circuit(build, position);
    const std::vector<double> v = made.circuit.solve(made.input, level, 0, 0.0);
    std::vector<std::array<double, 2>> powers(build.parts.size(), {0.0, 0.0});
    for (std::size_t i = 0; i < build.parts.size(); ++i) {
        if (const auto& pieces = made.pieces[i]) {
            powers[i][0] = made.circuit.power_in(pieces->first, v);
            if (build.parts[i].resistor.join != model::Join::single) {
                powers[i][1] = made.circuit.power_in(pieces->second, v);
            }
        }
    }
    return powers;
}

struct SolvedPosition {
    double attenuation_db;
    double input;
    double output;
};

// The position of build as a circuit from the input to the wiper load; a grounded one has
// its output tied to ground, and only its input (attenuation and output 0).
inline SolvedPosition solve_position(const model::Build& build, const model::Position& position) {
    const PositionCircuit made = position_circuit(build, position);
    const Circuit& circuit = made.circuit;
    const std::size_t input = made.input;
    const std::size_t node = made.output;
    if (position.grounded) {
        const std::vector<double> driven = circuit.solve(input, 1.0, 0, 0.0);
        return {0.0, 1.0 / circuit.current_out_of(input, driven), 0.0};
    }
    const std::vector<double> driven = circuit.solve(input, 1.0, 0, 0.0);
    const std::vector<double> shorted = circuit.solve(input, 0.0, node, 1.0);
    return {-20.0 * std::log10(driven[node]), 1.0 / circuit.current_out_of(input, driven),
            node == input ? 0.0 : shorted[node]};
}

}  // namespace attenuator::testing
