// The program's processes as /proc shows them: the host and every process below it, their memory
// figures, and the web engine's renderer that runs the page. Linux only, as the benches are.
import { readdirSync, readFileSync } from 'node:fs';

// A figure of /proc/{pid}/status in kB (VmRSS, VmHWM, …), 0 when the process is gone.
export function statusKb(pid, field) {
  try {
    const match = new RegExp(`${field}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return match ? Number(match[1]) : 0;
  } catch {
    return 0;
  }
}

// The root and all processes below it.
export function processTree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const parent = Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${name}/status`, 'utf8'))[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch { /* gone */ }
  }
  const found = [];
  const visit = (pid) => {
    found.push(pid);
    for (const child of children.get(pid) ?? []) visit(child);
  };
  visit(root);
  return found;
}

// Resident memory of a process and all its descendants, in MiB.
export const treeRssMiB = (root) => processTree(root).reduce((sum, pid) => sum + statusKb(pid, 'VmRSS'), 0) / 1024;

const commandOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8');
  } catch {
    return '';
  }
};

const parentOf = (pid) => Number(/PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);

// The renderer that runs the page below a host: a process named as one, or else (this web
// engine's renderers may keep the command line of the zygote they are forked from) the largest
// zygote-named child of a zygote.
export function rendererOf(root) {
  const tree = processTree(root);
  let renderers = tree.filter((pid) => commandOf(pid).includes('--type=renderer'));
  if (!renderers.length) {
    const zygotes = new Set(tree.filter((pid) => commandOf(pid).includes('--type=zygote')));
    renderers = tree.filter((pid) => {
      try {
        return zygotes.has(pid) && zygotes.has(parentOf(pid));
      } catch {
        return false;
      }
    });
  }
  if (!renderers.length) throw new Error('no renderer process below the host');
  return renderers.sort((a, b) => statusKb(b, 'VmRSS') - statusKb(a, 'VmRSS'))[0];
}
