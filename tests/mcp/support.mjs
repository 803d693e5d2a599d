// What the end-to-end tests share: the installed protocol clients, the test host that serves
// the app's assistant side on a socket, and SDK clients that reach it through quillmoor-mcp.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

export const relay = process.env.QUILLMOOR_RELAY;
export const testHost = process.env.QUILLMOOR_TEST_HOST;
const clients = process.env.QUILLMOOR_MCP_CLIENTS;
if (!relay || !testHost || !clients)
    throw new Error('QUILLMOOR_RELAY, QUILLMOOR_TEST_HOST and QUILLMOOR_MCP_CLIENTS must be set');

// The clients live in the build folder, not beside these files.
export const load = createRequire(path.join(clients, 'package.json'));
const { Client } = load('@modelcontextprotocol/sdk/client/index.js');
const { StdioClientTransport } = load('@modelcontextprotocol/sdk/client/stdio.js');
export const inspector = path.join(clients, 'node_modules', '.bin', 'mcp-inspector');

export const isRoot = process.getuid() === 0;

// A private folder for one test's socket and scratch files, removed by the caller's cleanup.
// Under the runtime folder when there is one, so that nobody else can reach in.
export function privateFolder(parent = process.env.XDG_RUNTIME_DIR || os.tmpdir()) {
    return fs.mkdtempSync(path.join(parent, 'qm-mcp-'));
}

// The socket path that the app and the relay both take without XDG_RUNTIME_DIR, as an
// assistant app started by the SDK with its default environment leaves them: the user's
// runtime folder when it is private, else the private folder in /tmp (made here when missing).
export function defaultSocket() {
    const uid = process.getuid();
    const runtime = `/run/user/${uid}`;
    try {
        const info = fs.lstatSync(runtime);
        if (info.isDirectory() && info.uid === uid && (info.mode & 0o077) === 0)
            return path.join(runtime, 'com.brell.brindle.mcp');
    } catch {
        // No runtime folder: the fallback below.
    }
    const fallback = `/tmp/quillmoor-${uid}`;
    fs.mkdirSync(fallback, { mode: 0o700, recursive: true });
    return path.join(fallback, 'com.brell.brindle.mcp');
}

// Waits until `check` gives something other than undefined or false; fails after `ms`.
export async function eventually(check, what, ms = 10000) {
    const end = Date.now() + ms;
    for (;;) {
        const value = await check();
        if (value !== undefined && value !== false)
            return value;
        if (Date.now() > end)
            throw new Error(`timed out waiting for ${what}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
    }
}

// One running assistant-test-host. `options`: off, access, answers, folder.
export class Host {
    static async start(options = {}) {
        const folder = options.folder ?? privateFolder();
        const socket = options.socket ?? path.join(folder, 'qm.sock');
        const args = ['--socket', socket, '--relay', relay, '--access', options.access ?? 'everything',
            '--answers', options.answers ?? 'yes'];
        if (options.off)
            args.push('--off');
        const host = new Host(spawn(testHost, args, { stdio: ['pipe', 'pipe', 'inherit'] }), folder, socket);
        await host.#next((line) => line === `ASSISTANT TEST HOST READY ${socket}`, 60000);
        return host;
    }

    constructor(child, folder, socket) {
        this.child = child;
        this.folder = folder;
        this.socket = socket;
        this.questions = [];
        this.#waiters = [];
        this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
        readline.createInterface({ input: child.stdout }).on('line', (line) => {
            if (line.startsWith('QUESTION '))
                this.questions.push(JSON.parse(line.slice('QUESTION '.length)));
            this.#waiters = this.#waiters.filter((waiter) => !waiter(line));
        });
    }

    #waiters;

    #next(accept, ms = 10000) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => reject(new Error('the test host did not answer')), ms);
            this.exited.then(({ code, signal }) => reject(new Error(`the test host ended (${code ?? signal})`)));
            this.#waiters.push((line) => {
                if (!accept(line))
                    return false;
                clearTimeout(timer);
                resolve(line);
                return true;
            });
        });
    }

    // {refused, connections, questions}
    async status() {
        const answer = this.#next((line) => line.startsWith('{'));
        this.child.stdin.write('status\n');
        return JSON.parse(await answer);
    }

    // The status once `check` holds for it.
    statusWhen(check, what) {
        return eventually(async () => {
            const status = await this.status();
            return check(status) ? status : undefined;
        }, what);
    }

    // The environment a client gives the relay to reach this host.
    get env() {
        return { QUILLMOOR_ASSISTANT_SOCKET: this.socket };
    }

    async stop() {
        this.child.stdin.end();
        const { code } = await this.exited;
        fs.rmSync(this.folder, { recursive: true, force: true });
        return code;
    }
}

// An SDK client connected to `host` through the relay (or the program given as `command`);
// without a host, the relay gets the SDK's default environment, as an assistant app's entry
// with only `command` and `args` gives it. `connection.relayProcess` is the relay's child
// process, for its exit status.
export async function connectClient(host, { command = relay, args = [], name = 'quillmoor-e2e' } = {}) {
    const transport = new StdioClientTransport({ command, args, env: host?.env, stderr: 'pipe' });
    let negotiated;
    // The SDK hands the negotiated version to transports that take it.
    transport.setProtocolVersion = (version) => { negotiated = version; };
    const stderr = [];
    transport.stderr?.on('data', (chunk) => stderr.push(chunk));
    const client = new Client({ name, version: '1.0.0' });
    await client.connect(transport);
    return {
        client,
        transport,
        relayProcess: transport._process,
        get negotiated() { return negotiated; },
        get stderr() { return Buffer.concat(stderr).toString(); },
    };
}

// Runs a program to its end: {code, signal, stdout, stderr}.
export function run(command, args, options = {}) {
    return new Promise((resolve, reject) => {
        const child = spawn(command, args, { ...options, stdio: ['pipe', 'pipe', 'pipe'] });
        const out = [];
        const err = [];
        child.stdout.on('data', (chunk) => out.push(chunk));
        child.stderr.on('data', (chunk) => err.push(chunk));
        child.on('error', reject);
        // A program that ends before reading its input is no failure of the run.
        child.stdin.on('error', () => {});
        child.on('close', (code, signal) => resolve({
            code, signal, stdout: Buffer.concat(out).toString(), stderr: Buffer.concat(err).toString(),
        }));
        child.stdin.end(options.input ?? '');
    });
}
