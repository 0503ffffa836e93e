// kinema serve's page. It draws; the module answers. Every value plotted, read out or copied comes
// from the server's /api/call and /api/sample, which run the module's kernels; the page converts
// nothing to float and computes no kernel. What it does compute is presentation: screen positions,
// the zoom, and the text of a nudged input (which the server then reads, as kinema call would).
"use strict";

const $ = (id) => document.getElementById(id);
const SVG = "http://www.w3.org/2000/svg";

// ---- State, history and the URL -----------------------------------------------------------------

// The whole state, as the URL carries it: the kernel, its argument texts and what is plotted.
let state = null;
let catalog = null;      // /api/kernels
let kernel = null;       // the chosen kernel's entry
let lastCall = null;     // /api/call's answer for the state
let lastSample = null;   // /api/sample's answer, main module
let otherSample = null;  // the same from the compare module
let pinned = null;       // a sample answer kept for comparison
let viewBox = null;      // {x0, x1, y0, y1}: the data range on screen; null fits
const undoStack = [];
const redoStack = [];
let editSnapshot = null; // the state before an edit in progress (typing, dragging)

const clone = (value) => JSON.parse(JSON.stringify(value));
const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

function encodeState(s) {
  return "#" + encodeURIComponent(JSON.stringify(s));
}

function decodeState(hash) {
  if (!hash || hash.length < 2) return null;
  try {
    const s = JSON.parse(decodeURIComponent(hash.slice(1)));
    if (typeof s.kernel !== "string" || !Array.isArray(s.args)) return null;
    return s;
  } catch (e) {
    return null;
  }
}

// Replaces the state; with record, the previous one goes on the undo stack.
function setState(next, record) {
  if (same(next, state)) return;
  if (record && state) {
    undoStack.push(clone(editSnapshot || state));
    redoStack.length = 0;
    editSnapshot = null;
  }
  const kernelChanged = !state || next.kernel !== state.kernel;
  state = next;
  history.replaceState(null, "", encodeState(state));
  if (kernelChanged) {
    kernel = findKernel(state.kernel);
    viewBox = null;
    renderKernel();
  }
  syncControls();
  refresh();
}

function beginEdit() {
  if (!editSnapshot) editSnapshot = clone(state);
}

function endEdit() {
  if (editSnapshot && !same(editSnapshot, state)) {
    undoStack.push(editSnapshot);
    redoStack.length = 0;
  }
  editSnapshot = null;
}

function undo() {
  endEdit();
  if (!undoStack.length) return;
  redoStack.push(clone(state));
  setState(undoStack.pop(), false);
}

function redo() {
  endEdit();
  if (!redoStack.length) return;
  undoStack.push(clone(state));
  setState(redoStack.pop(), false);
}

// ---- The server -----------------------------------------------------------------------------------

async function post(path, body) {
  const response = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  const json = await response.json();
  if (!response.ok) throw new Error(json.error || "HTTP " + response.status);
  return json;
}

// Requests are coalesced: while one round (a call, then the samples) is in flight, changes only
// mark that another round is due, which starts with the state as it is then.
let inFlight = false;
let due = false;

async function refresh() {
  if (inFlight) {
    due = true;
    return;
  }
  inFlight = true;
  try {
    do {
      due = false;
      await oneRound(clone(state));
    } while (due);
  } finally {
    inFlight = false;
  }
}

async function oneRound(s) {
  const error = $("error");
  try {
    const call = await post("/api/call", { kernel: s.kernel, arguments: s.args });
    let sample = null, other = null;
    if (s.vary !== null && s.vary !== undefined) {
      const request = sampleRequest(s);
      sample = await post("/api/sample", request);
      if (s.compare && catalog.modules.compare) other = await post("/api/sample", { ...request, module: "compare" });
    }
    if (!same(s, state) && due) return; // a newer round follows
    lastCall = call;
    lastSample = sample;
    otherSample = other;
    error.textContent = "";
    markInvalid(-1);
    showCall();
    showShowOptions();
    draw();
  } catch (e) {
    error.textContent = e.message;
    const match = /^argument (\d+)/.exec(e.message);
    markInvalid(match ? Number(match[1]) - 1 : -1);
  }
}

function sampleRequest(s) {
  const request = { kernel: s.kernel, arguments: s.args, vary: s.vary };
  if (varyKind(s) === "points") return request;
  request.from = s.from;
  request.to = s.to;
  if (varyKind(s) === "float") request.count = Number(s.count);
  return request;
}

// ---- Kernels and their parameters ----------------------------------------------------------------

function findKernel(name) {
  return catalog.kernels.find((k) => k.export === name || k.hash === name || k.name === name) || null;
}

function componentNames(count) {
  if (count === 7) return ["x", "y", "z", "qx", "qy", "qz", "qw"];
  return ["x", "y", "z", "w"].slice(0, count);
}

// The texts a kernel starts with: values that make a visible curve rather than zeros.
function defaultArguments(k) {
  if (k.job) return k.jobFields.filter((f) => ["from", "to", "progress"].includes(f.name))
    .map((f) => f.name + "=" + (f.name === "to" ? f.default.replace(/0/g, "1") : f.default));
  let point = 0;
  return k.parameters.map((p) => {
    if (p.direction === "written") return "-";
    if (p.type === "Float3[]") return "zeros:32";
    if (p.type === "int32") return "32";
    if (p.type === "truth") return "true";
    if (p.type === "float") return ["t", "x", "progress", "value"].includes(p.name) ? "0.5" : "1";
    if (p.type === "Quat") return "0,0,0,1";
    if (p.type === "Pose") return "0,0,0,0,0,0,1";
    const i = point++;
    return [String(i * 2), String(i % 2 ? 2 : 0), "0", "0"].slice(0, p.components).join(",");
  });
}

// The arguments a sweep can run over: float parameters the kernel reads, arrays of points, and a
// job's progress, smoothing and weight.
function varyChoices(k, args) {
  const choices = [];
  if (k.job) {
    args.forEach((text, i) => {
      const key = text.split("=")[0];
      if (["progress", "smoothing", "weight"].includes(key)) choices.push({ index: i, label: key, kind: key === "progress" ? "progress" : "float" });
    });
    return choices;
  }
  k.parameters.forEach((p, i) => {
    if (p.type === "float" && p.direction !== "written") choices.push({ index: i, label: p.name, kind: "float" });
    if (p.type === "Float3[]") choices.push({ index: i, label: p.name + " (its points)", kind: "points" });
  });
  return choices;
}

function varyKind(s) {
  const choice = varyChoices(findKernel(s.kernel), s.args).find((c) => c.index === s.vary);
  return choice ? choice.kind : null;
}

function initialState(k) {
  const args = defaultArguments(k);
  const s = { kernel: k.export, args, vary: null, from: "0", to: "1", count: 256, show: "", compare: false };
  const choices = varyChoices(k, args);
  const preferred = choices.find((c) => ["t", "x", "progress"].includes(c.label)) ||
    choices.find((c) => c.kind === "points" && /points/.test(c.label)) || choices[0];
  if (preferred) {
    s.vary = preferred.index;
    if (preferred.kind === "progress") { s.from = "0"; s.to = "255"; }
  }
  return s;
}

// ---- Presets: a few per family ------------------------------------------------------------------

const Presets = [
  { family: "Easing", label: "Bounce out, 0 to 1", kernel: "EaseOutBounceLerp", args: ["0", "1", "0.5", "1"], vary: 2 },
  { family: "Easing", label: "Two bounces, overshooting to 1.1875", kernel: "EaseOutTwoBounceLerp", args: ["0", "1", "0.5", "1"], vary: 2 },
  { family: "Easing", label: "Quadratic bias 0.5", kernel: "QuadraticBiasLerp", args: ["0", "1", "0.5", "0.5"], vary: 2 },
  { family: "Easing", label: "Staged ease, level 1/90", kernel: "StagedEase", args: ["0.5", "0.011111111"], vary: 0 },
  { family: "Curves and paths", label: "Cubic Bezier S-bend", kernel: "CubicBezierPoint", args: ["0,0,0", "0,2,0", "4,2,0", "4,0,0", "0.5", "-"], vary: 4, show: "out|path" },
  { family: "Curves and paths", label: "Quadratic Bezier", kernel: "QuadraticBezierPoint", args: ["0,0,0", "2,3,0", "4,0,0", "0.5", "-"], vary: 3, show: "out|path" },
  { family: "Curves and paths", label: "Quadratic path, trimmed", kernel: "SampleQuadraticCurveTrimmed", args: ["64", "0,0,0", "0,2,0", "4,0,0", "zeros:64", "0", "1", "0.5"], vary: 4, show: "points|path" },
  { family: "Curves and paths", label: "Directed curve, bend 0.5", kernel: "SampleDirectedCurve", args: ["32", "0.5", "0,0,0", "0,1,0", "4,0,0", "zeros:32"], vary: 5, show: "points|path" },
  { family: "Motion and falloff", label: "Falloff with a 0.25 margin", kernel: "Falloff", args: ["1", "5", "10", "0.25", "1", "-"], vary: 1, from: "-2", to: "12" },
  { family: "Motion and falloff", label: "Thrown under gravity", kernel: "PositionUnderAcceleration", args: ["0,0,0", "6,7,0", "0,-9.81,0", "1", "-"], vary: 3, from: "0", to: "1.5", show: "out|path" },
  { family: "Motion and falloff", label: "Squared-distance falloff", kernel: "SquaredDistanceFalloff", args: ["0,0,0", "3,0,0", "100", "1", "0", "1", "-"], vary: 2, from: "0", to: "200" },
  { family: "Transform and orientation blending", label: "Ballistic launch, steering t", kernel: "SteerBallisticVelocity", args: ["0,0,0", "10,2,0", "6,7,0", "9.81", "60", "0.5", "2", "0.5", "1e-3", "-"], vary: 7 },
  { family: "Transform and orientation blending", label: "Staged approach of a pose", kernel: "StagedApproachPose", args: ["1,1,1", "0,0,0,1", "4,5,1", "0,0.70710677,0,0.70710677", "0.02", "10", "180", "-", "-"], vary: 4, from: "0", to: "0.2" },
  { family: "Vector geometry", label: "Step toward, overshooting", kernel: "StepToward3", args: ["0,0,0", "0,0,10", "3", "-"], vary: 2, from: "-5", to: "15", show: "out|2" },
  { family: "Vector geometry", label: "Interpolated radius test", kernel: "ExceedsInterpolatedRadius3", args: ["0,0,0", "3,0,0", "1", "5", "0.5", "1"], vary: 4 },
  { family: "Rotation", label: "Staged nearer rotation", kernel: "StagedApproachNearerRotation", args: ["0,0,0,1", "0,0,0,1", "0,0.70710677,0,0.70710677", "0.5", "1", "1", "1", "-"], vary: 3 },
  { family: "Value-animation jobs", label: "Float job along an eased curve", kernel: "AnimateFloatJob", args: ["from=0", "to=10", "progress=0", "curve=0,0.1,0.5,0.9,1"], vary: 2, from: "0", to: "255" },
  { family: "Value-animation jobs", label: "Float3 job, smoothed", kernel: "AnimateFloat3Job", args: ["from=0,0,0", "to=10,5,-2", "progress=128", "curve=0,0.1,0.5,0.9,1", "smoothing=0.5"], vary: 2, from: "0", to: "255", show: "output[0]|path" },
];

function applyPreset(preset) {
  const k = findKernel(preset.kernel);
  if (!k) return;
  const s = initialState(k);
  s.args = preset.args.slice();
  s.vary = preset.vary;
  s.from = preset.from || (varyKind({ kernel: k.export, args: s.args, vary: s.vary }) === "progress" ? "0" : "0");
  s.to = preset.to || (varyKind({ kernel: k.export, args: s.args, vary: s.vary }) === "progress" ? "255" : "1");
  s.show = preset.show || "";
  setState(s, true);
}

// ---- Controls ------------------------------------------------------------------------------------

function option(value, text) {
  const o = document.createElement("option");
  o.value = value;
  o.textContent = text;
  return o;
}

function fillKernelList() {
  const family = $("family").value;
  const list = $("kernel");
  list.replaceChildren();
  catalog.kernels.filter((k) => k.family === family).sort((a, b) => a.export.localeCompare(b.export))
    .forEach((k) => list.append(option(k.export, k.export)));
}

function fillPresets() {
  const list = $("preset");
  list.replaceChildren(option("", "(choose a preset)"));
  catalog.families.forEach((family) => {
    const group = document.createElement("optgroup");
    group.label = family;
    Presets.forEach((p, i) => { if (p.family === family && findKernel(p.kernel)) group.append(option(String(i), p.label)); });
    if (group.children.length) list.append(group);
  });
}

// One text input with its slider and the bits the server read from it.
function componentInput(label, text, onText, sliderRange) {
  const row = document.createElement("div");
  row.className = "component";
  const name = document.createElement("span");
  name.textContent = label.short;
  const input = document.createElement("input");
  input.type = "text";
  input.value = text;
  input.spellcheck = false;
  input.setAttribute("aria-label", label.full);
  input.addEventListener("focus", beginEdit);
  input.addEventListener("input", () => onText(input.value, false));
  input.addEventListener("change", () => { onText(input.value, false); endEdit(); });
  input.addEventListener("keydown", (event) => nudge(event, input, label, onText));
  row.append(name, input);
  if (sliderRange) {
    const slider = document.createElement("input");
    slider.type = "range";
    slider.setAttribute("aria-label", label.full + " slider");
    const value = Number(text);
    const span = Math.max(1, Math.abs(isFinite(value) ? value : 0));
    slider.min = String(sliderRange === "unit" ? 0 : Math.min(0, (isFinite(value) ? value : 0) - span));
    slider.max = String(sliderRange === "unit" ? 1 : (isFinite(value) ? value : 0) + span);
    slider.step = "any";
    if (isFinite(value)) slider.value = String(value);
    slider.addEventListener("pointerdown", beginEdit);
    slider.addEventListener("focus", beginEdit);
    slider.addEventListener("input", () => { input.value = trimNumber(Number(slider.value)); onText(input.value, false); });
    slider.addEventListener("change", endEdit);
    input.addEventListener("input", () => { const v = Number(input.value); if (isFinite(v)) slider.value = String(v); });
    row.append(slider);
    row.slider = slider;
  } else {
    row.append(document.createElement("span"));
  }
  const echo = document.createElement("output");
  echo.className = "echo";
  row.append(echo);
  row.input = input;
  row.echo = echo;
  return row;
}

// A decimal for an input's text: enough digits for a float, none beyond.
function trimNumber(value) {
  return String(Number(value.toPrecision(7)));
}

// The bits the server last read for an input (label.argument, label.component), if any.
function echoedBits(label) {
  if (!lastCall || label.argument === undefined) return null;
  const argument = lastCall.arguments[label.argument];
  if (!argument || !argument.bits || argument.text !== state.args[label.argument]) return null;
  return argument.bits[label.component || 0];
}

// Arrow keys: up and down by 0.01 (Shift: 0.1), integers by 1 (Shift: 10); Alt steps to the next
// float by its bits, which the server read from the text.
function nudge(event, input, label, onText) {
  if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
  event.preventDefault();
  beginEdit();
  const up = event.key === "ArrowUp";
  if (event.altKey) {
    const bits = echoedBits(label);
    if (!bits) return;
    let b = parseInt(bits, 16) >>> 0;
    const negative = (b & 0x80000000) !== 0;
    if (up) b = negative ? (b === 0x80000000 ? 1 : b - 1) : b + 1;
    else b = negative ? b + 1 : (b === 0 ? 0x80000001 : b - 1);
    input.value = "0x" + (b >>> 0).toString(16).toUpperCase().padStart(8, "0");
  } else {
    const integer = label.type === "int32" || label.type === "byte";
    const step = (integer ? 1 : 0.01) * (event.shiftKey ? 10 : 1);
    let current = Number(input.value);
    if (!isFinite(current)) {
      const argument = lastCall && lastCall.arguments[label.argument];
      current = argument && argument.decimal ? Number(argument.decimal[label.component || 0]) : NaN;
    }
    if (!isFinite(current)) return;
    input.value = integer ? String(current + (up ? step : -step)) : trimNumber(current + (up ? step : -step));
  }
  onText(input.value, false);
  endEdit();
}

function setArgument(index, text) {
  const s = clone(state);
  s.args[index] = text;
  setState(s, false);
}

function parameterBlock(title, type) {
  const block = document.createElement("div");
  block.className = "parameter";
  const heading = document.createElement("div");
  const name = document.createElement("span");
  name.className = "name";
  name.textContent = title;
  const kind = document.createElement("span");
  kind.className = "type";
  kind.textContent = " " + type;
  heading.append(name, kind);
  block.append(heading);
  return block;
}

// Rows for one argument: a record split into its components, each with a slider; written records,
// arrays and other texts as one wide input.
function argumentRows(index, name, type, components, sliders) {
  const block = parameterBlock(name, type);
  const text = () => state.args[index];
  if (sliders && components >= 1) {
    const names = componentNames(components);
    const parts = text().split(",");
    const prefix = text().includes("=") ? text().split("=")[0] + "=" : "";
    if (prefix) parts[0] = parts[0].slice(prefix.length);
    for (let c = 0; c < components; c++) {
      const label = { short: components > 1 ? names[c] : "", full: components > 1 ? name + "." + names[c] : name,
        argument: index, component: c, type };
      const row = componentInput(label, parts[c] || "0", (value) => {
        const now = (prefix ? text().slice(prefix.length) : text()).split(",");
        while (now.length < components) now.push("0");
        now[c] = value;
        setArgument(index, prefix + now.join(","));
      }, name === "t" || name === "x" && components === 1 ? "unit" : "around");
      row.dataset.argument = String(index);
      row.dataset.component = String(c);
      block.append(row);
    }
  } else {
    const row = componentInput({ short: "", full: name, argument: index, type }, text(), (value) => setArgument(index, value), null);
    row.classList.add("wide");
    row.dataset.argument = String(index);
    block.append(row);
  }
  return block;
}

function renderKernel() {
  $("family").value = kernel.family;
  fillKernelList();
  $("kernel").value = kernel.export;
  $("signature").textContent = kernel.signature + "   export " + kernel.hash;
  $("purpose").textContent = kernel.purpose;
  $("doc").textContent = kernel.doc;
  renderParameters();
}

function renderParameters() {
  const rows = $("parameter-rows");
  rows.replaceChildren();
  if (kernel.job) {
    state.args.forEach((text, i) => {
      const key = text.split("=")[0];
      const field = kernel.jobFields.find((f) => f.name === key);
      const sliders = field && (field.type === "float" || /^Float\d$/.test(field.type));
      rows.append(argumentRows(i, key, field ? field.type : "field", field ? field.components : 1, sliders));
    });
    const add = document.createElement("div");
    add.className = "row";
    const select = document.createElement("select");
    select.id = "add-field";
    select.setAttribute("aria-label", "Add a job field");
    select.append(option("", "(add a field)"));
    kernel.jobFields.filter((f) => !state.args.some((a) => a.startsWith(f.name + "=")))
      .forEach((f) => select.append(option(f.name, f.name + " (" + f.type + ")")));
    select.addEventListener("change", () => {
      const field = kernel.jobFields.find((f) => f.name === select.value);
      if (!field) return;
      const s = clone(state);
      s.args.push(field.name + "=" + field.default);
      setState(s, true);
      renderParameters();
    });
    add.append(select);
    rows.append(add);
  } else {
    kernel.parameters.forEach((p, i) => {
      const sliders = p.direction !== "written" && p.direction !== "array" && (p.type === "float" || p.components > 1);
      rows.append(argumentRows(i, p.name, p.type + (p.direction === "written" ? "* (written; - for zeros)" : ""),
        p.components, sliders));
    });
  }
  const vary = $("vary");
  vary.replaceChildren();
  const choices = varyChoices(kernel, state.args);
  if (!choices.length) vary.append(option("", "(nothing to sweep: one call only)"));
  choices.forEach((c) => vary.append(option(String(c.index), c.label)));
}

// Puts the state's texts into the inputs that do not have the focus (undo, redo, presets, drags).
function syncControls() {
  const rows = $("parameter-rows");
  const expectedRows = kernel.job ? state.args.length : kernel.parameters.length;
  if (rows.querySelectorAll(".parameter").length !== expectedRows) renderParameters();
  rows.querySelectorAll(".component").forEach((row) => {
    const index = Number(row.dataset.argument);
    let text = state.args[index] || "";
    if (row.dataset.component !== undefined) {
      const prefix = text.includes("=") ? text.split("=")[0] + "=" : "";
      text = (prefix ? text.slice(prefix.length) : text).split(",")[Number(row.dataset.component)] || "";
    }
    if (row.input !== document.activeElement && row.input.value !== text) {
      row.input.value = text;
      if (row.slider && isFinite(Number(text))) row.slider.value = text;
    }
  });
  $("vary").value = state.vary === null ? "" : String(state.vary);
  $("from").value = state.from;
  $("to").value = state.to;
  $("count").value = String(state.count);
  const kind = varyKind(state);
  $("from").disabled = $("to").disabled = kind === "points" || kind === null;
  $("count").disabled = kind !== "float";
  $("compare-module").checked = !!state.compare;
  $("undo").disabled = !undoStack.length;
  $("redo").disabled = !redoStack.length;
}

function markInvalid(index) {
  document.querySelectorAll("#parameter-rows .component input[type=text]").forEach((input) => {
    const row = input.parentElement;
    input.classList.toggle("invalid", Number(row.dataset.argument) === index);
  });
}

// ---- Results -------------------------------------------------------------------------------------

function showCall() {
  $("result-lines").textContent = lastCall.lines.join("\n");
  $("copy-text").value = lastCall.copy[$("copy-format").value];
  // The bits each input became, as the command line's parsing read them.
  document.querySelectorAll("#parameter-rows .component").forEach((row) => {
    const argument = lastCall.arguments[Number(row.dataset.argument)];
    const c = Number(row.dataset.component || 0);
    row.echo.textContent = argument && argument.bits && argument.bits[c] ? "= " + argument.decimal[c] + " [" + argument.bits[c] + "]" : "";
  });
}

// What can be plotted: each output's components against the swept value, and a Float3 output (or
// array of points) as a path in the x-y plane.
function showOptions() {
  const options = [];
  if (!lastSample) return options;
  lastSample.outputs.forEach((o) => {
    const first = o.decimal.find((d) => d);
    const n = first ? first.length : 1;
    if (n >= 2) options.push({ value: o.name + "|path", text: o.name + ": path (x, y)" });
    for (let c = 0; c < n; c++)
      options.push({ value: o.name + "|" + c, text: n > 1 ? o.name + "." + componentNames(n)[c] : o.name });
  });
  return options;
}

function showShowOptions() {
  const select = $("show");
  const options = showOptions();
  select.replaceChildren(...options.map((o) => option(o.value, o.text)));
  if (!options.some((o) => o.value === state.show) && options.length) {
    const path = options.find((o) => o.value.endsWith("|path"));
    state.show = (varyKind(state) === "points" && path ? path : options.find((o) => !o.value.endsWith("|path")) || options[0]).value;
    history.replaceState(null, "", encodeState(state));
  }
  select.value = state.show;
}

// The points to draw from a sample answer: [{x, y, i, bits}] for the chosen output.
function seriesOf(sample) {
  if (!sample || !state.show) return [];
  const [name, what] = state.show.split("|");
  const output = sample.outputs.find((o) => o.name === name);
  if (!output) return [];
  const points = [];
  output.decimal.forEach((d, i) => {
    if (!d) return;
    const bits = output.bits[i] || [];
    if (what === "path") points.push({ x: Number(d[0]), y: Number(d[1]), i, bits: bits.join(","), text: d.join(", ") });
    else points.push({ x: Number(sample.x.decimal[i]), y: Number(d[Number(what)]), i, bits: bits[Number(what)] || d[Number(what)], text: d[Number(what)] });
  });
  return points;
}

const isPath = () => state.show && state.show.endsWith("|path");

// Samples whose bits differ between two answers over the same x.
function differing(a, b) {
  const out = [];
  const byIndex = new Map(seriesOf(b).map((p) => [p.i, p]));
  seriesOf(a).forEach((p) => {
    const q = byIndex.get(p.i);
    if (q && q.bits !== p.bits && a.x.bits[p.i] === b.x.bits[q.i]) out.push(p);
  });
  return out;
}

// ---- Drawing ---------------------------------------------------------------------------------------

const Plot = { w: 800, h: 460, left: 60, right: 16, top: 14, bottom: 34 };

function handles() {
  if (!isPath() || kernel.job) return [];
  const list = [];
  kernel.parameters.forEach((p, i) => {
    if (p.type !== "Float3" || p.direction !== "read") return;
    const parts = state.args[i].split(",").map(Number);
    if (parts.length === 3 && parts.every(isFinite)) list.push({ index: i, name: p.name, x: parts[0], y: parts[1] });
  });
  return list;
}

function fitBox() {
  const points = [...seriesOf(lastSample), ...seriesOf(pinned), ...seriesOf(otherSample), ...handles()]
    .filter((p) => isFinite(p.x) && isFinite(p.y));
  if (!points.length) return { x0: 0, x1: 1, y0: 0, y1: 1 };
  let x0 = Math.min(...points.map((p) => p.x)), x1 = Math.max(...points.map((p) => p.x));
  let y0 = Math.min(...points.map((p) => p.y)), y1 = Math.max(...points.map((p) => p.y));
  if (!isPath()) { y0 = Math.min(y0, 0); y1 = Math.max(y1, y0 === y1 ? y0 + 1 : y1); }
  if (x1 === x0) { x0 -= 1; x1 += 1; }
  if (y1 === y0) { y0 -= 1; y1 += 1; }
  const mx = (x1 - x0) * 0.06, my = (y1 - y0) * 0.08;
  const box = { x0: x0 - mx, x1: x1 + mx, y0: y0 - my, y1: y1 + my };
  if (isPath()) { // the same scale on both axes, so that a path keeps its shape
    const sx = (box.x1 - box.x0) / (Plot.w - Plot.left - Plot.right), sy = (box.y1 - box.y0) / (Plot.h - Plot.top - Plot.bottom);
    const s = Math.max(sx, sy);
    const cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    box.x0 = cx - s * (Plot.w - Plot.left - Plot.right) / 2; box.x1 = cx + s * (Plot.w - Plot.left - Plot.right) / 2;
    box.y0 = cy - s * (Plot.h - Plot.top - Plot.bottom) / 2; box.y1 = cy + s * (Plot.h - Plot.top - Plot.bottom) / 2;
  }
  return box;
}

// Every sample stays in view: the box grows to take in what falls outside it (overshoot included).
function box() {
  const fitted = fitBox();
  if (!viewBox) return fitted;
  return viewBox;
}

const sx = (b, x) => Plot.left + (x - b.x0) / (b.x1 - b.x0) * (Plot.w - Plot.left - Plot.right);
const sy = (b, y) => Plot.h - Plot.bottom - (y - b.y0) / (b.y1 - b.y0) * (Plot.h - Plot.top - Plot.bottom);
const dx = (b, px) => b.x0 + (px - Plot.left) / (Plot.w - Plot.left - Plot.right) * (b.x1 - b.x0);
const dy = (b, py) => b.y0 + (Plot.h - Plot.bottom - py) / (Plot.h - Plot.top - Plot.bottom) * (b.y1 - b.y0);

function element(name, attributes, parent) {
  const e = document.createElementNS(SVG, name);
  for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, String(v));
  if (parent) parent.append(e);
  return e;
}

function ticks(low, high) {
  const span = high - low;
  const raw = span / 6;
  const power = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
  const list = [];
  for (let v = Math.ceil(low / step) * step; v <= high; v += step) list.push(Number(v.toPrecision(6)));
  return list;
}

function polyline(points, b, className, parent) {
  // A NaN or infinite value breaks the line: it is drawn in pieces.
  let piece = [];
  const flush = () => {
    if (piece.length > 1) element("polyline", { class: className, points: piece.join(" ") }, parent);
    if (piece.length === 1) element("circle", { class: className, cx: piece[0].split(",")[0], cy: piece[0].split(",")[1], r: 2 }, parent);
    piece = [];
  };
  points.forEach((p) => {
    if (isFinite(p.x) && isFinite(p.y)) piece.push(sx(b, p.x).toFixed(2) + "," + sy(b, p.y).toFixed(2));
    else flush();
  });
  flush();
}

function draw() {
  const svg = $("plot");
  svg.replaceChildren();
  const b = box();
  const clip = element("clipPath", { id: "inside" }, element("defs", {}, svg));
  element("rect", { x: Plot.left, y: Plot.top, width: Plot.w - Plot.left - Plot.right, height: Plot.h - Plot.top - Plot.bottom }, clip);
  ticks(b.x0, b.x1).forEach((v) => {
    element("line", { class: "grid", x1: sx(b, v), x2: sx(b, v), y1: Plot.top, y2: Plot.h - Plot.bottom }, svg);
    element("text", { x: sx(b, v), y: Plot.h - Plot.bottom + 14, "text-anchor": "middle" }, svg).textContent = String(v);
  });
  ticks(b.y0, b.y1).forEach((v) => {
    element("line", { class: "grid", x1: Plot.left, x2: Plot.w - Plot.right, y1: sy(b, v), y2: sy(b, v) }, svg);
    element("text", { x: Plot.left - 6, y: sy(b, v) + 4, "text-anchor": "end" }, svg).textContent = String(v);
  });
  element("rect", { class: "axis", fill: "none", x: Plot.left, y: Plot.top, width: Plot.w - Plot.left - Plot.right, height: Plot.h - Plot.top - Plot.bottom }, svg);
  const inside = element("g", { "clip-path": "url(#inside)" }, svg);
  if (!isPath()) for (const v of [0, 1]) element("line", { class: "unit", x1: Plot.left, x2: Plot.w - Plot.right, y1: sy(b, v), y2: sy(b, v) }, inside);
  if (!lastSample) {
    element("text", { x: Plot.w / 2, y: Plot.h / 2, "text-anchor": "middle" }, svg).textContent =
      "This kernel has no float parameter or array to sweep: its call is below.";
  }
  const hs = handles();
  if (hs.length > 1) polyline(hs, b, "control-polygon", inside);
  if (pinned) polyline(seriesOf(pinned), b, "pinned", inside);
  if (otherSample) polyline(seriesOf(otherSample), b, "other", inside);
  polyline(seriesOf(lastSample), b, "current", inside);
  const marks = [];
  if (pinned) marks.push(...differing(lastSample, pinned));
  if (otherSample) marks.push(...differing(lastSample, otherSample));
  marks.forEach((p) => element("circle", { class: "differs", cx: sx(b, p.x), cy: sy(b, p.y), r: 3.5 }, inside));
  const notes = [];
  if (pinned) notes.push(differing(lastSample, pinned).length + " of " + seriesOf(lastSample).length + " samples differ from the pinned curve");
  if (otherSample) notes.push(differing(lastSample, otherSample).length + " of " + seriesOf(lastSample).length + " differ in bits from " + catalog.modules.compare);
  $("diff-count").textContent = notes.join("; ");
  hs.forEach((h) => {
    const circle = element("circle", { class: "handle", cx: sx(b, h.x), cy: sy(b, h.y), r: 7, tabindex: 0, role: "slider",
      "aria-label": h.name + ": drag, or move with the arrow keys", "aria-valuetext": state.args[h.index], "data-argument": h.index }, svg);
    element("text", { class: "handle-label", x: sx(b, h.x) + 9, y: sy(b, h.y) - 9 }, svg).textContent = h.name;
    circle.addEventListener("pointerdown", (event) => startDrag(event, h));
    circle.addEventListener("keydown", (event) => moveHandleByKey(event, h));
  });
  drawMover(svg, b);
  drawTrack();
}

// ---- Pointer and keyboard on the plot ---------------------------------------------------------------

function svgPoint(event) {
  const svg = $("plot");
  const rect = svg.getBoundingClientRect();
  return { x: (event.clientX - rect.left) / rect.width * Plot.w, y: (event.clientY - rect.top) / rect.height * Plot.h };
}

let drag = null;

function moveHandle(h, x, y) {
  const parts = state.args[h.index].split(",");
  parts[0] = trimNumber(x);
  parts[1] = trimNumber(y);
  setArgument(h.index, parts.join(","));
}

function startDrag(event, h) {
  event.preventDefault();
  event.stopPropagation();
  beginEdit();
  viewBox = box(); // the view holds still while a handle moves
  drag = { kind: "handle", handle: h };
  $("plot").setPointerCapture(event.pointerId);
}

function moveHandleByKey(event, h) {
  const steps = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1] }[event.key];
  if (!steps) return;
  event.preventDefault();
  const step = event.shiftKey ? 1 : 0.1;
  viewBox = box();
  const focused = h.index;
  const parts = state.args[h.index].split(",").map(Number);
  const s = clone(state);
  s.args[h.index] = [trimNumber(parts[0] + steps[0] * step), trimNumber(parts[1] + steps[1] * step), parts[2]].join(",");
  setState(s, true);
  const again = document.querySelector('#plot .handle[data-argument="' + focused + '"]');
  if (again) again.focus();
}

function nearest(point) {
  const b = box();
  let best = null, bestDistance = Infinity;
  seriesOf(lastSample).forEach((p) => {
    if (!isFinite(p.x) || !isFinite(p.y)) return;
    const d = isPath() ? Math.hypot(sx(b, p.x) - point.x, sy(b, p.y) - point.y) : Math.abs(sx(b, p.x) - point.x);
    if (d < bestDistance) { bestDistance = d; best = p; }
  });
  return best;
}

function showReadout(p) {
  if (!p || !lastSample) return;
  const [name, what] = state.show.split("|");
  const vary = varyChoices(kernel, state.args).find((c) => c.index === state.vary);
  const xBits = lastSample.x.bits[p.i];
  const output = lastSample.outputs.find((o) => o.name === name);
  const value = output.decimal[p.i], bits = output.bits[p.i];
  const pair = (d, b) => d.map((v, c) => v + (b && b[c] ? " [" + b[c] + "]" : "")).join(", ");
  let text = (vary ? vary.label : "x") + " = " + lastSample.x.decimal[p.i] + (xBits ? " [" + xBits + "]" : "") +
    "\n" + name + " = " + pair(value, bits);
  const compareWith = (label, sample) => {
    const o = sample && sample.outputs.find((q) => q.name === name);
    if (!o || !o.decimal[p.i]) return;
    const same = JSON.stringify(o.bits[p.i]) === JSON.stringify(bits);
    text += "\n" + label + ": " + pair(o.decimal[p.i], o.bits[p.i]) + (same ? " (same bits)" : " (bits differ)");
  };
  compareWith("pinned", pinned);
  compareWith("compare module", otherSample);
  $("readout").textContent = text;
  const svg = $("plot");
  svg.querySelectorAll(".hover").forEach((e) => e.remove());
  const b = box();
  if (isFinite(p.x) && isFinite(p.y)) element("circle", { class: "hover", cx: sx(b, p.x), cy: sy(b, p.y), r: 4 }, svg);
  void what;
}

function onPointerDown(event) {
  if (event.button !== 0) return;
  viewBox = box();
  drag = { kind: "pan", start: svgPoint(event), box: { ...viewBox } };
  $("plot").setPointerCapture(event.pointerId);
}

function onPointerMove(event) {
  const point = svgPoint(event);
  if (drag && drag.kind === "handle") {
    const b = box();
    moveHandle(drag.handle, dx(b, point.x), dy(b, point.y));
    return;
  }
  if (drag && drag.kind === "pan") {
    const b = drag.box;
    const ox = (point.x - drag.start.x) / (Plot.w - Plot.left - Plot.right) * (b.x1 - b.x0);
    const oy = (point.y - drag.start.y) / (Plot.h - Plot.top - Plot.bottom) * (b.y1 - b.y0);
    viewBox = { x0: b.x0 - ox, x1: b.x1 - ox, y0: b.y0 + oy, y1: b.y1 + oy };
    draw();
    return;
  }
  showReadout(nearest(point));
}

function onPointerUp() {
  if (drag && drag.kind === "handle") endEdit();
  drag = null;
}

function zoom(factor, center) {
  const b = box();
  const cx = center ? dx(b, center.x) : (b.x0 + b.x1) / 2, cy = center ? dy(b, center.y) : (b.y0 + b.y1) / 2;
  viewBox = { x0: cx - (cx - b.x0) * factor, x1: cx + (b.x1 - cx) * factor, y0: cy - (cy - b.y0) * factor, y1: cy + (b.y1 - cy) * factor };
  draw();
}

// ---- Preview: an object moved by the samples ----------------------------------------------------------

let playing = null; // {start, duration}

function currentIndex() {
  const series = seriesOf(lastSample);
  if (!playing || !series.length) return null;
  const f = Math.min(1, (performance.now() - playing.start) / playing.duration);
  return series[Math.round(f * (series.length - 1))];
}

function drawMover(svg, b) {
  const p = currentIndex();
  if (p && isPath() && isFinite(p.x) && isFinite(p.y)) element("circle", { class: "mover", cx: sx(b, p.x), cy: sy(b, p.y), r: 8 }, svg);
}

// The track: the value on a horizontal rail whose marks are 0 and 1, scaled like the plot's y axis,
// so that an overshoot shows as the object passing the mark.
function drawTrack() {
  const svg = $("track");
  svg.replaceChildren();
  const series = seriesOf(lastSample).filter((p) => isFinite(p.y));
  if (!series.length) return;
  const b = box();
  const low = isPath() ? b.x0 : b.y0, high = isPath() ? b.x1 : b.y1;
  const at = (v) => 20 + (v - low) / (high - low) * 760;
  element("line", { class: "rail", x1: 20, x2: 780, y1: 30, y2: 30 }, svg);
  if (!isPath()) for (const v of [0, 1]) element("line", { class: "mark", x1: at(v), x2: at(v), y1: 10, y2: 50 }, svg);
  const p = currentIndex() || series[0];
  element("circle", { class: "ball", cx: at(isPath() ? p.x : p.y), cy: 30, r: 10 }, svg);
}

function play() {
  const seconds = Math.min(20, Math.max(0.1, Number($("duration").value) || 1.5));
  playing = { start: performance.now(), duration: seconds * 1000 };
  const step = () => {
    draw();
    if (playing && performance.now() - playing.start < playing.duration) requestAnimationFrame(step);
    else playing = null;
  };
  requestAnimationFrame(step);
}

// ---- Start -------------------------------------------------------------------------------------------

async function copyText() {
  const text = $("copy-text").value;
  try {
    await navigator.clipboard.writeText(text);
    $("copy-status").textContent = "Copied.";
  } catch (e) {
    $("copy-text").select();
    $("copy-status").textContent = document.execCommand("copy") ? "Copied." : "Select the text and copy it.";
  }
}

function wire() {
  $("family").addEventListener("change", () => {
    fillKernelList();
    const k = findKernel($("kernel").value);
    if (k) { pinned = null; setState(initialState(k), true); }
  });
  $("kernel").addEventListener("change", () => {
    const k = findKernel($("kernel").value);
    if (k) { pinned = null; setState(initialState(k), true); }
  });
  $("preset").addEventListener("change", () => {
    const preset = Presets[Number($("preset").value)];
    if ($("preset").value !== "" && preset) { pinned = null; applyPreset(preset); }
    $("preset").value = "";
  });
  $("undo").addEventListener("click", undo);
  $("redo").addEventListener("click", redo);
  $("vary").addEventListener("change", () => {
    const s = clone(state);
    s.vary = $("vary").value === "" ? null : Number($("vary").value);
    const kind = varyKind(s);
    if (kind === "progress") { s.from = "0"; s.to = "255"; } else if (varyKind(state) === "progress") { s.from = "0"; s.to = "1"; }
    s.show = "";
    viewBox = null;
    setState(s, true);
  });
  for (const id of ["from", "to", "count"]) {
    $(id).addEventListener("focus", beginEdit);
    $(id).addEventListener("change", () => {
      const s = clone(state);
      s[id] = id === "count" ? Number($(id).value) : $(id).value;
      viewBox = null;
      setState(s, false);
      endEdit();
    });
  }
  $("show").addEventListener("change", () => {
    const s = clone(state);
    s.show = $("show").value;
    viewBox = null;
    setState(s, true);
    draw();
  });
  $("compare-module").addEventListener("change", () => {
    const s = clone(state);
    s.compare = $("compare-module").checked;
    setState(s, true);
  });
  $("pin").addEventListener("click", () => {
    pinned = pinned ? null : lastSample;
    $("pin").textContent = pinned ? "Unpin" : "Pin this curve";
    draw();
  });
  $("fit").addEventListener("click", () => { viewBox = null; draw(); });
  $("zoom-in").addEventListener("click", () => zoom(0.8));
  $("zoom-out").addEventListener("click", () => zoom(1.25));
  $("play").addEventListener("click", play);
  $("copy-format").addEventListener("change", () => { if (lastCall) $("copy-text").value = lastCall.copy[$("copy-format").value]; });
  $("copy-button").addEventListener("click", copyText);
  const svg = $("plot");
  svg.addEventListener("pointerdown", onPointerDown);
  svg.addEventListener("pointermove", onPointerMove);
  svg.addEventListener("pointerup", onPointerUp);
  svg.addEventListener("pointercancel", onPointerUp);
  svg.addEventListener("dblclick", () => { viewBox = null; draw(); });
  svg.addEventListener("wheel", (event) => { event.preventDefault(); zoom(event.deltaY > 0 ? 1.15 : 1 / 1.15, svgPoint(event)); }, { passive: false });
  document.addEventListener("keydown", (event) => {
    const typing = event.target instanceof HTMLInputElement && event.target.type === "text" || event.target instanceof HTMLTextAreaElement;
    if (typing || !(event.ctrlKey || event.metaKey)) return;
    const key = event.key.toLowerCase();
    if (key === "z" && !event.shiftKey) { event.preventDefault(); undo(); }
    else if (key === "y" || key === "z" && event.shiftKey) { event.preventDefault(); redo(); }
  });
  window.addEventListener("hashchange", () => {
    const s = decodeState(location.hash);
    if (s && findKernel(s.kernel) && !same(s, state)) setState(s, true);
  });
}

async function start() {
  wire();
  try {
    const response = await fetch("/api/kernels");
    catalog = await response.json();
  } catch (e) {
    $("error").textContent = "The kernel list did not load: " + e.message;
    return;
  }
  $("module-line").textContent = "Module " + catalog.modules.main + " · kinema " + catalog.version +
    (catalog.modules.compare ? " · compared with " + catalog.modules.compare : "");
  if (catalog.modules.compare) {
    $("compare-label").hidden = false;
    $("compare-name").textContent = "Compare with " + catalog.modules.compare;
  }
  catalog.families.forEach((f) => $("family").append(option(f, f)));
  fillPresets();
  const fromUrl = decodeState(location.hash);
  if (fromUrl && findKernel(fromUrl.kernel)) setState(fromUrl, false);
  else applyPreset(Presets[0]);
  undoStack.length = 0;
  syncControls();
}

document.addEventListener("DOMContentLoaded", start);
