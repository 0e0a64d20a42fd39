/*
 * Works out what a suite must report without building a tree: each construct yields its runners in
 * order and the names it passes up. The describe and concat models gather the children's names,
 * look for repeats, and either join the children's runners or put a single failing runner in their
 * place. The report model then turns the final runners into the text that the real output is
 * compared with.
 */
#include "framework_model.hpp"

#include <algorithm>

namespace modal::fuzz {

namespace {

bool isWhite(char ch) {
  const auto b = static_cast<unsigned char>(ch);
  return b == 32 || (b >= 9 && b <= 13);
}

bool contains(const std::vector<std::string>& v, const std::string& x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

std::vector<std::string> namesOf(const std::vector<ModelTest>& tests) {
  std::vector<std::string> out;
  for (const ModelTest& t : tests) out.insert(out.end(), t.names.begin(), t.names.end());
  return out;
}

// The names met a second time, each once, the most recently found first.
std::vector<std::string> duplicatesOf(const std::vector<std::string>& names) {
  std::vector<std::string> seen;
  std::vector<std::string> dups;
  for (const std::string& x : names) {
    if (contains(seen, x)) {
      // For a, b, a, b, a the result is b, a: the last a is already listed and does not move to
      // the front.
      if (!contains(dups, x)) dups.insert(dups.begin(), x);
    } else {
      seen.push_back(x);
    }
  }
  return dups;
}

// `names` stays empty, so a bare failure contributes no name; modelDescribe adds its label
// afterwards.
ModelTest failing(std::vector<std::string> labels, std::string detail, Constant constant) {
  ModelTest t;
  t.runners.push_back(ModelRunner{std::move(labels), false, std::move(detail), -1});
  t.constant = constant;
  return t;
}

std::string joinedLines(const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "\n" : "") + texts[i];
  return out;
}

}  // namespace

std::string modelTrim(const std::string& s) {
  std::size_t b = 0;
  // The end never passes `b`, so a string of white space alone gives the empty string.
  std::size_t e = s.size();
  while (b < e && isWhite(s[b])) ++b;
  while (e > b && isWhite(s[e - 1])) --e;
  return s.substr(b, e - b);
}

ModelTest modelTest(const std::string& description, int body, bool passes) {
  if (modelTrim(description).empty()) {
    return failing(
        {}, "This test has a blank description. Let's give it a useful one!: bad description.",
        Constant::BlankTest);
  }
  ModelTest t;
  // The label stays untrimmed, as the Named node holds it; modelReport trims it when it writes the
  // line.
  t.runners.push_back(ModelRunner{
      {description}, passes, passes ? "" : "Expect.isTrue: The value provided is not true.", body});
  t.names = {description};
  return t;
}

ModelTest modelDescribe(const std::string& description, const std::vector<ModelTest>& tests) {
  const std::string d = modelTrim(description);
  if (d.empty()) {
    return failing({}, "This `describe` has a blank description.: bad description.",
                   Constant::BlankDescribe);
  }
  const std::vector<std::string> names = namesOf(tests);
  const std::vector<std::string> dups = duplicatesOf(names);
  ModelTest t;
  if (!dups.empty()) {
    std::vector<std::string> texts;
    for (const std::string& n : dups) {
      texts.push_back("The `describe` '" + d + "' Contains multiple tests named '" + n +
                      "'. Rename them to know which is which.");
    }
    // The children's runners are left out, so a refused describe counts as one failure however
    // many tests it was given.
    t = failing({d}, joinedLines(texts), Constant::None);
  } else if (contains(names, d)) {
    t = failing({d},
                "The test '" + d + "' contains a child test of the same name '" + d +
                    "'. Rename them to know which is which.",
                Constant::None);
  } else {
    for (const ModelTest& child : tests) {
      // Taken by value, because a child may stand in several places and each place adds its own
      // outer labels.
      for (ModelRunner r : child.runners) {
        r.labels.insert(r.labels.begin(), d);
        t.runners.push_back(std::move(r));
      }
    }
  }
  // Set after all the branches, since a refused describe still carries its label and can clash
  // with its siblings.
  t.names = {d};
  return t;
}

ModelTest modelConcat(const std::vector<ModelTest>& tests) {
  if (tests.empty()) {
    return failing({}, "This `concat` has no tests in it.: list cannot be empty.",
                   Constant::EmptyConcat);
  }
  const std::vector<std::string> names = namesOf(tests);
  const std::vector<std::string> dups = duplicatesOf(names);
  if (!dups.empty()) {
    std::vector<std::string> texts;
    for (const std::string& n : dups) {
      texts.push_back("A test group contains multiple tests named '" + n +
                      "'. Do some renaming so that tests have unique names.");
    }
    return failing({}, joinedLines(texts), Constant::None);
  }
  ModelTest t;
  for (const ModelTest& child : tests) {
    t.runners.insert(t.runners.end(), child.runners.begin(), child.runners.end());
  }
  // A concat has no label, so its children's names pass through and can still clash in the list
  // above.
  t.names = names;
  return t;
}

std::string modelReport(const std::vector<ModelRunner>& runners) {
  std::string out;
  for (const ModelRunner& r : runners) {
    std::string name;
    // Labels " a " and "b" give "a.b"; a bare failure has no labels and so an empty name.
    for (std::size_t i = 0; i < r.labels.size(); ++i)
      name += (i ? "." : "") + modelTrim(r.labels[i]);
    if (r.passed) {
      out += "=== PASS: " + name + "\n";
    } else {
      out += "=== FAIL: " + name + "\n    " + r.detail + "\n\n";
    }
  }
  return out;
}

}  // namespace modal::fuzz
