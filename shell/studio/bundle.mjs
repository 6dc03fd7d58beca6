// Bundles the studio's scripts with their npm packages (esbuild, at build time): the page's
// script (studio.js with CodeMirror) and the worker's additions (worker-extension.js with gifenc),
// each one minified script, and writes the licence notices of every package bundled.
// usage: node bundle.mjs NODE_MODULES OUT_DIR
import { readFileSync, writeFileSync, existsSync, mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const [modules, out] = process.argv.slice(2);
if (!modules || !out) {
  console.error("usage: node bundle.mjs NODE_MODULES OUT_DIR");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const esbuild = await import(pathToFileURL(join(modules, "esbuild", "lib", "main.js")).href);
mkdirSync(out, { recursive: true });

const packages = new Set();
for (const [entry, file] of [["studio.js", "studio.min.js"], ["worker-extension.js", "worker-extension.min.js"]]) {
  const result = await esbuild.build({
    entryPoints: [join(here, entry)], bundle: true, minify: true, format: "iife", target: "es2022",
    nodePaths: [modules], outfile: join(out, file), metafile: true, legalComments: "none", charset: "utf8",
    logLevel: "warning",
  });
  for (const input of Object.keys(result.metafile.inputs)) {
    const m = input.match(/node_modules\/((?:@[^/]+\/)?[^/]+)\//);
    if (m) packages.add(m[1]);
  }
}

// The notices: each bundled package's licence file as it ships it.
let notices = "";
for (const name of [...packages].sort()) {
  const dir = join(modules, name);
  const version = JSON.parse(readFileSync(join(dir, "package.json"), "utf8")).version;
  const licence = ["LICENSE", "LICENSE.md", "LICENSE.txt", "license"].map((f) => join(dir, f)).find((f) => existsSync(f));
  if (!licence) {
    console.error("bundle.mjs: " + name + " ships no licence file");
    process.exit(1);
  }
  notices += `${name} ${version}, bundled into the studio's scripts:\n\n${readFileSync(licence, "utf8").trim()}\n\n`;
}
writeFileSync(join(out, "npm-notices.txt"), notices);
