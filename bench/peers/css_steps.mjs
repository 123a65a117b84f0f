// Steps of each cursor that a stylesheet shows, ours (anicursor export css) beside the npm
// package ani-cursor's (convertAniBinaryToCSS), against the steps that the file itself shows
// for some time (anicursor info --json: its rates and sequence).
//
//   npm install --prefix /tmp/peer ani-cursor
//   node bench/peers/css_steps.mjs build/release/tools/anicursor/anicursor \
//       /tmp/peer/node_modules/ani-cursor FILE.ani...
//
// One line per file: the steps shown by the file, by ours, by the peer (or its error), and
// "differs" where either count is not the file's; a summary at the end.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [anicursor, peerPath, ...files] = process.argv.slice(2);
if (!anicursor || !peerPath || files.length === 0) {
    console.error("usage: node css_steps.mjs ANICURSOR PEER_MODULE_DIR FILE...");
    process.exit(2);
}
// The peer encodes its frames with the browser's btoa.
globalThis.window = { btoa: (text) => Buffer.from(text, "latin1").toString("base64") };
const { convertAniBinaryToCSS } = createRequire(import.meta.url)(peerPath);

// Keyframe selectors of a stylesheet: "12.5% {" at the start of a line.
const keyframes = (css) => css.split("\n").filter((line) => /^\s*[0-9.]+%\s*\{/.test(line)).length;

let oursDiffer = 0, peerDiffer = 0, peerFailed = 0, counted = 0;
for (const file of files) {
    const info = JSON.parse(execFileSync(anicursor, ["info", "--json", file]).toString().split("\n")[0]);
    if (!info.ok) {
        console.log(`${file}\trefused by the reader: ${info.error}`);
        continue;
    }
    ++counted;
    const shown = info.rates.slice(0, info.steps).filter((rate) => rate !== 0).length;
    const out = mkdtempSync(join(tmpdir(), "css-steps-"));
    let ours;
    try {
        execFileSync(anicursor, ["export", "css", file, "-o", out], { stdio: ["ignore", "ignore", "ignore"] });
        const sheet = readdirSync(out).find((name) => name.endsWith(".css"));
        const count = keyframes(readFileSync(join(out, sheet), "utf8"));
        // Ours closes the cycle with a 100% keyframe; a cursor that does not move has none.
        ours = count === 0 ? 1 : count - 1;
    } catch (error) {
        ours = `failed (${error.status})`;
    } finally {
        rmSync(out, { recursive: true, force: true });
    }
    let peer;
    try {
        peer = keyframes(convertAniBinaryToCSS(".x", new Uint8Array(readFileSync(file))));
    } catch (error) {
        peer = `failed: ${String(error.message).split("\n")[0]}`;
        ++peerFailed;
    }
    const oursWrong = ours !== shown, peerWrong = typeof peer === "number" && peer !== shown;
    oursDiffer += oursWrong ? 1 : 0;
    peerDiffer += peerWrong ? 1 : 0;
    console.log(`${file}\tfile ${shown}\tours ${ours}\tpeer ${peer}${oursWrong || peerWrong ? "\tdiffers" : ""}`);
}
console.log(`${counted} files: ours differs on ${oursDiffer}, the peer on ${peerDiffer}, the peer failed on ${peerFailed}`);
